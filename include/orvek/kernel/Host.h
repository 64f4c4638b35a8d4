#pragma once
// What the simulation needs from the program around it: a desktop window, the headless
// batch program or a test. The kernel owns this seam so that it never depends on Qt.

#include <string>

namespace orvek {

class Host {
public:
    virtual ~Host() = default;
    // One round of pending user-interface work, called by the dispatcher before an event.
    virtual void ProcessMessages() = 0;
    // Events from one round to the next. A window answers a key before the next event; a
    // program without one only has to notice a stop signal soon, and saves the call.
    virtual int EventsPerMessageRound() const { return 1; }
    // Blocks until there may be something to do (the run is interrupted or stepping).
    // Returns false when nothing can ever end the wait; the dispatcher then ends the run.
    virtual bool WaitForMessages() = 0;
    // A model error: shows the text, then ends the program with exit code 255.
    [[noreturn]] virtual void Fatal(const std::string& text) = 0;
    virtual void Warning(const std::string& text) = 0;
    // A trace line while tracing is on and the program has set no trace pane; a window shows
    // its own pane, so the default drops it.
    virtual void DefaultTraceLine(const std::string& line) { (void)line; }
};

// The host that prints to stderr: no user interface, so waits cannot end. Trace lines for
// which no pane is set go to standard output.
class HeadlessHost : public Host {
public:
    void ProcessMessages() override {}
    int EventsPerMessageRound() const override { return 16; }
    bool WaitForMessages() override;
    [[noreturn]] void Fatal(const std::string& text) override;
    void Warning(const std::string& text) override;
    void DefaultTraceLine(const std::string& line) override;
};

// How every host ends the program after a model error: exit code 255 once every C stream
// and the standard C++ streams are flushed (a trace file keeps the lines written before the
// error), without destructors or exit handlers, which could touch the broken model.
[[noreturn]] void FatalExit();

// The current kernel's host; a HeadlessHost until a program installs its own, and outside
// any kernel. Not owned.
Host& CurrentHost();
// Installing a host needs a kernel (without one, a fatal model error); nullptr restores the
// headless host, and needs none.
void SetHost(Host* host);

} // namespace orvek
