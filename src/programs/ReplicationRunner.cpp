/*
 * Starts child processes up to the job limit, collects their output through pipes and reaps each
 * one when its pipe ends, all in one loop around poll(). Each child carries the index of its
 * result, so results stay in number order whatever order the children finish in. A failed start, a
 * nonzero exit code or a stop request leads to the same stop step, after which the loop only
 * drains and reaps those still running.
 */
#include "programs/ReplicationRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvek {
namespace {

struct Child {
    std::size_t index; // into the results
    pid_t pid = -1;
    int output = -1; // the read end of its standard output
};

// Starts `program` with `arguments`, its standard output into a pipe. False when it cannot.
bool Start(const std::string& program, const std::vector<std::string>& arguments, Child& child) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 has no close-on-exec flag, so it outlives the exec while the two
    // original ends close.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The stop signals we catch are back at their defaults in the child (the exec does
    // that), and those ignored stay ignored (nohup).
    const int failed = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end must go as well: while it is open, read() never reports the end of
    // the child's output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        // posix_spawn() returns its error instead of setting errno, where the caller looks for it;
        // set after close(), which may change errno.
        errno = failed;
        return false;
    }
    child.output = pipeEnds[0];
    return true;
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::vector<ReplicationRun> RunReplications(const ReplicationBatch& batch) {
    if (batch.count < 0 || batch.jobs < 1)
        throw std::invalid_argument("a batch needs a count and one job or more");
    std::vector<ReplicationRun> runs(static_cast<std::size_t>(batch.count));
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].replication = batch.first + static_cast<std::int32_t>(i);
    std::vector<Child> running;
    std::size_t next = 0;
    int done = 0;
    bool stopping = false;
    const auto stop = [&] {
        // A child ended by SIGTERM comes back as 128 + 15 = 143, which calls this again; the guard
        // keeps it to one round of signals.
        if (stopping) return;
        stopping = true;
        for (const Child& child : running) {
            ::kill(child.pid, SIGTERM);
            runs[child.index].stopped = true;
        }
    };
    while (true) {
        if (!stopping && batch.stopRequested()) stop();
        while (!stopping && next < runs.size() && running.size() < static_cast<std::size_t>(batch.jobs)) {
            Child child{next};
            if (!Start(batch.program, batch.arguments(runs[next].replication), child)) {
                runs[next].startError = std::strerror(errno);
                ++next;
                stop();
                break;
            }
            running.push_back(child);
            ++next;
        }
        batch.progress(done, static_cast<int>(running.size()));
        if (running.empty()) break;

        std::vector<pollfd> watched;
        for (const Child& child : running)
            watched.push_back({child.output, POLLIN, 0});
        // The timeout of 250 ms brings the loop back to the stop request even while the children
        // are silent.
        if (::poll(watched.data(), watched.size(), 250) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // Backwards, so that erasing entry i shifts only entries already visited and running[i]
        // still matches watched[i].
        for (std::size_t i = running.size(); i-- > 0;) {
            if (watched[i].revents == 0) continue;
            Child& child = running[i];
            char buffer[65536];
            const ssize_t got = ::read(child.output, buffer, sizeof buffer);
            if (got > 0) {
                runs[child.index].output.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // End of its output: it has ended, or is about to.
            ::close(child.output);
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // Copied first, because after the erase `child` no longer refers to this child.
            const std::size_t index = child.index;
            runs[index].exitCode = ExitCode(status);
            ++done;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            if (runs[index].exitCode != 0) stop(); // ends the others, not this one
        }
    }
    return runs;
}

// Linux's link to the running executable, which does not depend on argv[0] or the current
// directory; read_symlink() throws when it cannot be read.
std::string ThisProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace orvek
