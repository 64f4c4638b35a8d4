#pragma once
// For tests of readers that must stay within a bound: the reader runs in a child process whose
// address space may grow only so far, so that one that reads on without end (a device that
// never ends) fails the test at once instead of taking the machine's memory.

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvek::testing {

// The text `body` returns, run in a child whose address space may grow by `room` bytes (not
// limited under AddressSanitizer, which reserves far more); "ended by signal N" or "ended
// with exit code N" when it did not return.
inline std::string RunInChildWithinMemory(const std::function<std::string()>& body,
                                          std::size_t room = 256 * 1024 * 1024) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
#if !defined(__SANITIZE_ADDRESS__)
        std::ifstream status("/proc/self/status");
        std::size_t kilobytes = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoul(line.substr(7));
        const rlimit limit{kilobytes * 1024 + room, kilobytes * 1024 + room};
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)room;
#endif
        const std::string text = body();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = ::write(ends[1], text.data() + done, text.size() - done);
            if (written <= 0) ::_exit(1);
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    return text;
}

} // namespace orvek::testing
