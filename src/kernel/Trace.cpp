#include <orvek/kernel/Trace.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/TextFormat.h>
#include "kernel/CurrentKernel.h"

#include <cstdio>
#include <ctime>

namespace orvek {
namespace {

void AppendToFile(const std::string& line) {
    TraceSettings& settings = kernel->traceSettings;
    std::FILE* file = std::fopen(settings.OutputName.c_str(), "a");
    const bool written = file && std::fputs(line.c_str(), file) >= 0 && std::fputc('\n', file) != EOF;
    if (file && std::fclose(file) != 0) file = nullptr;
    if (written && file) return;
    // Keep the line and the run: go back to the pane and tell the user once.
    const std::string name = settings.OutputName;
    settings.OutputToFile = false;
    CallOnMainStack([&] { CurrentHost().Warning("Error opening file " + name); });
    WriteTraceLine(line);
}

} // namespace

TraceSettings& Trace() {
    return RequireKernel("Trace").traceSettings;
}
bool Tracing() {
    return kernel && kernel->traceSettings.TraceOn && kernel->traceSettings.TraceEnabled;
}

// Taking a sink away needs no kernel; setting one does.
void SetTracePane(std::function<void(const std::string&)> pane) {
    if (pane || kernel != nullptr) RequireKernel("SetTracePane").traceSinks.Pane = std::move(pane);
}
void SetWallTimeText(std::function<std::string()> wallTime) {
    if (wallTime || kernel != nullptr) RequireKernel("SetWallTimeText").traceSinks.WallTime = std::move(wallTime);
}

std::string WallTimeText() {
    if (kernel && kernel->traceSinks.WallTime) return kernel->traceSinks.WallTime();
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    return text;
}

void WriteTraceLine(const std::string& line) {
    KernelState& k = RequireKernel("WriteTraceLine");
    if (k.traceSettings.OutputToFile) {
        AppendToFile(line);
    } else if (const auto& pane = k.traceSinks.Pane) {
        CallOnMainStack([&] { pane(line); });
    } else if (k.traceSettings.TraceOn) {
        // Tracing switched on in a program without a pane (headless): the host's default,
        // standard output there. The interrupt notice, written with tracing off, stays unseen.
        CallOnMainStack([&] { CurrentHost().DefaultTraceLine(line); });
    }
}

void WriteElementTrace(const std::string& clockText, const std::string& name, const std::string& text,
                       double time) {
    if (!Tracing()) return;
    std::string line = clockText + " " + name + " " + text;
    if (time != NoTime) line += " " + Time10(time);
    WriteTraceLine(kernel->traceSettings.OutputToFile ? WallTimeText() + "/" + line : line);
}

} // namespace orvek
