/*
 * Writes a program's result and flushes it at once, so that a failed write shows up here and is
 * reported with its reason.
 */
#include "programs/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace orvek {

bool WriteStandardOutput(const std::string& program, const std::string& what, const std::string& text) {
    // Cleared so that an older error is not given as the reason; if the stream fails without
    // setting errno, EIO stands in.
    errno = 0;
    std::cout << text << std::flush;
    int failure = std::cout ? 0 : (errno != 0 ? errno : EIO);
    if (failure == 0 && std::fflush(stdout) != 0) failure = errno;
    if (failure == 0) return true;
    StandardOutputFailed(program, what, failure);
    return false;
}

void StandardOutputFailed(const std::string& program, const std::string& what, int errorNumber) {
    std::cerr << program << ": cannot write the " << what
              << " to standard output: " << std::strerror(errorNumber) << "\n";
}

} // namespace orvek
