#pragma once
// The stop signals (SIGINT, SIGTERM, SIGHUP) of the desktop program: the first one ends the
// program as closing its main window does, so the run ends at the current time and the CSV
// files are written, as in the headless program. A handler may do next to nothing, so it
// writes the signal's number into a pipe that the event loop watches, and puts back the
// dispositions it found, so that a second signal ends the program at once. A signal
// ignored by whoever started the program (nohup) stays ignored.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace orvek {

class StopSignalNotifier : public QObject {
    Q_OBJECT

public:
    // `stop` runs in the event loop once the first stop signal has come.
    explicit StopSignalNotifier(std::function<void()> stop);
    ~StopSignalNotifier() override; // the dispositions found are back
    StopSignalNotifier(const StopSignalNotifier&) = delete;
    StopSignalNotifier& operator=(const StopSignalNotifier&) = delete;

    // The number of the stop signal that came, or 0.
    int Signal() const { return signal_; }

private:
    void Arrived();

    std::function<void()> stop_;
    QSocketNotifier* notifier_ = nullptr;
    int signal_ = 0;
};

} // namespace orvek
