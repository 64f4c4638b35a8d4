#include "desktop/StopSignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace orvek {
namespace {

// What a signal handler reaches belongs to the process: the pipe and the dispositions found.
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(Signals)];
int pipeEnds[2] = {-1, -1};

void PutBackDispositions() {
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &previousActions[i], nullptr);
}

// C linkage ignores the namespace: the name must differ from the headless programs' handler.
extern "C" void CloseOnStopSignal(int signal) {
    const int savedErrno = errno;
    PutBackDispositions();
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that is not yet handled: this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

} // namespace

StopSignalNotifier::StopSignalNotifier(std::function<void()> stop) : stop_(std::move(stop)) {
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return; // the signals keep their default
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalNotifier::Arrived);
    struct sigaction action {};
    action.sa_handler = CloseOnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) ::sigaction(Signals[i], &action, nullptr);
    }
}

StopSignalNotifier::~StopSignalNotifier() {
    if (notifier_ == nullptr) return;
    PutBackDispositions();
    delete notifier_;
    for (int& end : pipeEnds) {
        ::close(end);
        end = -1;
    }
}

void StopSignalNotifier::Arrived() {
    unsigned char number = 0;
    if (::read(pipeEnds[0], &number, 1) != 1 || signal_ != 0) return;
    signal_ = number;
    if (stop_) stop_();
}

} // namespace orvek
