#include "Host.h"

#include <cstdio>
#include <cstdlib>

namespace orvek {
namespace {
HeadlessHost headless;
Host* installed = &headless;
} // namespace

bool HeadlessHost::WaitForMessages() {
    std::fputs("The run waits for the user, but this program has no user interface; the run ends.\n", stderr);
    return false;
}

void HeadlessHost::Fatal(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stdout);
    std::_Exit(255);
}

void HeadlessHost::Warning(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

Host& CurrentHost() {
    return *installed;
}
void SetHost(Host* host) {
    installed = host ? host : &headless;
}

} // namespace orvek
