#pragma once
// For a test that a reader refuses a FIFO without waiting for a writer: should the reader
// open it to read after all, and so wait, a writer comes after a few seconds and leaves at
// once. The reader then reads an empty file, and the test fails on what it got instead of
// hanging until its time limit.

#include <string>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvek::testing {

class LateFifoWriter {
public:
    explicit LateFifoWriter(const std::string& fifo, unsigned seconds = 5) : child_(::fork()) {
        if (child_ != 0) return;
        ::sleep(seconds);
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // fails if no one reads
        if (writer >= 0) ::close(writer);
        ::_exit(0);
    }
    ~LateFifoWriter() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    LateFifoWriter(const LateFifoWriter&) = delete;
    LateFifoWriter& operator=(const LateFifoWriter&) = delete;

private:
    pid_t child_;
};

} // namespace orvek::testing
