#pragma once
// The trace writers: every event of a run as one line, to the trace pane or to a trace file.

#include <functional>
#include <string>

namespace orvek {

struct TraceSettings {
    bool TraceOn = false;      // the user's trace switch
    bool TraceEnabled = true;  // the library's own switch, cleared while it builds its registries
    bool OutputToFile = false; // lines go to the file OutputName instead of the pane
    std::string OutputName;
};

// Where trace lines go; part of the kernel's state.
struct TraceSinks {
    std::function<void(const std::string&)> Pane;
    std::function<std::string()> WallTime;
};

// The current kernel's settings; without a kernel, a fatal model error.
TraceSettings& Trace();
// Element trace lines are written: TraceOn and TraceEnabled. Without a kernel nothing is
// traced, and the answer is false (objects that go after their program ask it too).
bool Tracing();

// Where pane lines go (the window's trace pane, or a stream in the batch program). The
// sink always runs on the dispatcher's stack. Without one, lines written while TraceOn is
// set go to the host's DefaultTraceLine: standard output in a headless program. Setting a
// sink needs a kernel; taking one away (an empty function) needs none, so that a window
// that outlives its program can still let go of it.
void SetTracePane(std::function<void(const std::string&)> pane);
// The time-of-day text in front of file lines; the default (also without a kernel) is the
// C library's "%X".
void SetWallTimeText(std::function<std::string()> wallTime);
std::string WallTimeText();

// One line as it is, to the file (opened, appended, closed) or the pane.
void WriteTraceLine(const std::string& line);
// An element or queue event, written only while Tracing(); `time` -1 means no time.
void WriteElementTrace(const std::string& clockText, const std::string& name, const std::string& text,
                       double time);

} // namespace orvek
