#pragma once
// Runs the halvo-batch executable of this build from a test.

#include "../support/SanitizerNotes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvo::testing {

using orvek::testing::WithoutSanitizerNotes;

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

// Starts halvo-batch with `arguments`, standard output to `output` and standard error to
// `errors`, the stop signals in their default disposition (a shell may hand them down
// ignored).
inline pid_t StartBatch(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                        const std::filesystem::path& errors = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> words = {HALVO_BATCH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, HALVO_BATCH, &actions, &attributes, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

} // namespace halvo::testing
