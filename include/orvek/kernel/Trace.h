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

// The current kernel's settings; outside a kernel's lifetime, the defaults (changes to them
// go nowhere, and nothing is traced).
TraceSettings& Trace();
bool Tracing(); // element trace lines are written: TraceOn and TraceEnabled

// Where pane lines go (the window's trace pane, or a stream in the batch program). The
// sink always runs on the dispatcher's stack. Without one, lines written while TraceOn is
// set go to the host's DefaultTraceLine: standard output in a headless program.
void SetTracePane(std::function<void(const std::string&)> pane);
// The time-of-day text in front of file lines; the default is the C library's "%X".
void SetWallTimeText(std::function<std::string()> wallTime);
std::string WallTimeText();

// One line as it is, to the file (opened, appended, closed) or the pane.
void WriteTraceLine(const std::string& line);
// An element or queue event, written only while Tracing(); `time` -1 means no time.
void WriteElementTrace(const std::string& clockText, const std::string& name, const std::string& text,
                       double time);

} // namespace orvek
