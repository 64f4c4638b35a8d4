#include "collections/InputFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {
namespace {

std::string ErrorText(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// Reads `descriptor` to its end, keeping at most `limit` bytes; empty or why it stopped.
std::string ReadToEnd(int descriptor, std::size_t limit, std::string_view kind, std::string& content) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        if (got == 0) return {};
        // Counted before it is kept: the memory used stays within the limit.
        if (static_cast<std::size_t>(got) > limit - content.size())
            return "larger than " + SizeText(limit) + ", not " + std::string(kind);
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
    if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string ReadInputFile(const std::string& fileName, std::size_t limit, std::string_view kind,
                          std::string& content) {
    content.clear();
    // Standard input is what the user handed over, read as it comes (a pipe, a terminal);
    // the limit still holds, and a folder given as standard input fails on its first read.
    if (fileName == "-") return ReadToEnd(STDIN_FILENO, limit, kind, content);

    // Opened without waiting (a FIFO would wait for a writer), then kept only if it is a
    // regular file; its size is not trusted, since it may grow while it is read.
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return ErrorText(errno);
    struct stat status {};
    std::string error;
    if (::fstat(descriptor, &status) != 0)
        error = ErrorText(errno);
    else if (S_ISDIR(status.st_mode))
        error = ErrorText(EISDIR);
    else if (!S_ISREG(status.st_mode))
        error = "not a regular file";
    else
        error = ReadToEnd(descriptor, limit, kind, content);
    ::close(descriptor);
    return error;
}

} // namespace orvek
