#include "kernel/Trace.h"

#include "kernel/Dispatcher.h"
#include "kernel/Host.h"
#include "kernel/TextFormat.h"

#include <cstdio>
#include <ctime>

namespace orvek {
namespace {

struct TraceState {
    TraceSettings settings;
    std::function<void(const std::string&)> paneSink;
    std::function<std::string()> wallTimeText;
};

// Deliberately never destroyed: a model's static elements and queues may go after main
// returns, before or after this file's objects, and they still trace then.
TraceState& State() {
    static auto* state = new TraceState();
    return *state;
}

void AppendToFile(const std::string& line) {
    TraceSettings& settings = State().settings;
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
    return State().settings;
}
bool Tracing() {
    const TraceSettings& settings = State().settings;
    return settings.TraceOn && settings.TraceEnabled;
}

void SetTracePane(std::function<void(const std::string&)> pane) {
    State().paneSink = std::move(pane);
}
void SetWallTimeText(std::function<std::string()> wallTime) {
    State().wallTimeText = std::move(wallTime);
}

std::string WallTimeText() {
    if (const auto& wallTime = State().wallTimeText) return wallTime();
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    return text;
}

void WriteTraceLine(const std::string& line) {
    const TraceState& state = State();
    if (state.settings.OutputToFile) {
        AppendToFile(line);
    } else if (state.paneSink) {
        CallOnMainStack([&] { state.paneSink(line); });
    }
}

void WriteElementTrace(const std::string& clockText, const std::string& name, const std::string& text,
                       double time) {
    if (!Tracing()) return;
    std::string line = clockText + " " + name + " " + text;
    if (time != NoTime) line += " " + Time10(time);
    WriteTraceLine(State().settings.OutputToFile ? WallTimeText() + "/" + line : line);
}

} // namespace orvek
