#pragma once
// The orvek-server program of this build (ORVEK_SERVER) run from a test.

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvek::testing {

// Runs orvek-server with `arguments` and collects its log (standard error) on a thread of
// its own, so that a busy log never blocks the server.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> arguments) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::string program = ORVEK_SERVER;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ORVEK_SERVER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        reader_ = std::thread([this, fd = pipeEnds[0]] { Collect(fd); });
    }

    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }

    // Waits until the log holds `text`; the whole log so far, or nullopt after the timeout.
    std::optional<std::string> WaitForLog(const std::string& text,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout,
                               [&] { return log_.find(text) != std::string::npos || ended_; }) ||
            log_.find(text) == std::string::npos)
            return std::nullopt;
        return log_;
    }

    // The port from the first log line ("listening on 127.0.0.1 port N"), 0 if none came.
    int Port() {
        const std::string marker = " port ";
        const auto log = WaitForLog(marker);
        if (!log) return 0;
        return std::atoi(log->c_str() + log->find(marker) + marker.size());
    }

    // The exit code once the program has ended by itself, or -1.
    int ExitCode() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void Collect(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            std::lock_guard lock(mutex_);
            if (got <= 0) {
                ended_ = true;
                changed_.notify_all();
                break;
            }
            log_.append(buffer, static_cast<std::size_t>(got));
            changed_.notify_all();
        }
        close(fd);
    }

    pid_t pid_ = -1;
    bool exited_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string log_;
    bool ended_ = false;
};

} // namespace orvek::testing
