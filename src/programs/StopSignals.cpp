/*
 * Notes the first stop signal in a flag that the program polls through StopSignal(), and restores
 * the earlier dispositions from inside the handler.
 */
#include "programs/StopSignals.h"

#include <csignal>
#include <iterator>

#include <signal.h>

namespace orvek {
namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(Signals)];
// Of the type that a handler may write while the program reads it.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &previousActions[i], nullptr);
}

} // namespace

void CatchStopSignals() {
    // All three are saved before any handler is installed, since the handler restores all three
    // whichever signal comes first.
    for (std::size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], nullptr, &previousActions[i]);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // All three blocked while one is handled: a second one waits for the default disposition.
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        sigaddset(&action.sa_mask, signal);
    // Interrupted reads and writes resume by themselves; poll() still returns EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        ::sigaction(Signals[i], &action, nullptr);
    }
}

void IgnoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() {
    return stopSignal;
}

} // namespace orvek
