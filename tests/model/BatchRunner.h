#pragma once
// Runs the halvo-batch executable of this build from a test.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace halvo::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a shell `command`; returns its exit code and standard output, and its standard error
// in `errors` if given. Safe to call from several threads at once.
inline int RunCommand(const std::string& command, std::string& output, std::string* errors = nullptr) {
    static std::atomic<int> runs{0}; // runs may go on side by side
    const auto errorFile =
        std::filesystem::path(::testing::TempDir()) /
        ("halvo-batch-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".txt");
    FILE* pipe = popen((command + " 2>" + (errors ? errorFile.string() : "/dev/null")).c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    output.clear();
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    if (errors) {
        *errors = ReadFile(errorFile);
        std::filesystem::remove(errorFile);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs halvo-batch with `arguments` (shell redirections allowed), as RunCommand does.
inline int RunBatch(const std::string& arguments, std::string& output, std::string* errors = nullptr) {
    return RunCommand(std::string(HALVO_BATCH) + " " + arguments, output, errors);
}

} // namespace halvo::testing
