#include <orvek/kernel/Host.h>

#include "kernel/CurrentKernel.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace orvek {
namespace {
// The host of a kernel that has none installed, and of code that runs outside any kernel.
Host& Headless() {
    static HeadlessHost headless; // holds nothing
    return headless;
}
} // namespace

bool HeadlessHost::WaitForMessages() {
    std::fputs("The run waits for the user, but this program has no user interface; the run ends.\n", stderr);
    return false;
}

void HeadlessHost::Fatal(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    FatalExit();
}

void HeadlessHost::Warning(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

void HeadlessHost::DefaultTraceLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void FatalExit() {
    // The C++ streams first: without sync_with_stdio they buffer on their own.
    for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog})
        stream->flush();
    for (std::wostream* stream : {&std::wcout, &std::wcerr, &std::wclog})
        stream->flush();
    std::fflush(nullptr);
    std::_Exit(255);
}

Host& CurrentHost() {
    return kernel && kernel->host ? *kernel->host : Headless();
}
void SetHost(Host* host) {
    // Going back to the headless host needs no kernel; installing one does.
    if (host != nullptr || kernel != nullptr) RequireKernel("SetHost").host = host;
}

} // namespace orvek
