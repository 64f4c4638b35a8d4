#include "Trace.h"

#include "Dispatcher.h"
#include "Host.h"
#include "TextFormat.h"

#include <cstdio>
#include <ctime>

namespace orvek {
namespace {

TraceSettings settings;
std::function<void(const std::string&)> paneSink;
std::function<std::string()> wallTimeText;

void AppendToFile(const std::string& line) {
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
    return settings;
}
bool Tracing() {
    return settings.TraceOn && settings.TraceEnabled;
}

void SetTracePane(std::function<void(const std::string&)> pane) {
    paneSink = std::move(pane);
}
void SetWallTimeText(std::function<std::string()> wallTime) {
    wallTimeText = std::move(wallTime);
}

std::string WallTimeText() {
    if (wallTimeText) return wallTimeText();
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%X", &local);
    return text;
}

void WriteTraceLine(const std::string& line) {
    if (settings.OutputToFile) {
        AppendToFile(line);
    } else if (paneSink) {
        CallOnMainStack([&] { paneSink(line); });
    }
}

void WriteElementTrace(const std::string& clockText, const std::string& name, const std::string& text,
                       double time) {
    if (!Tracing()) return;
    std::string line = clockText + " " + name + " " + text;
    if (time != NoTime) line += " " + Time10(time);
    WriteTraceLine(settings.OutputToFile ? WallTimeText() + "/" + line : line);
}

} // namespace orvek
