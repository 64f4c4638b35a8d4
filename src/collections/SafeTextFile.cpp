#include <orvek/collections/SafeTextFile.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {
namespace {

constexpr std::size_t BufferLimit = 64 * 1024;

// The permissions an ordinary newly created file would get (mkstemp makes it private).
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

SafeTextFile::SafeTextFile(std::string path) : path_(std::move(path)) {
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (folder.empty()) folder = ".";
    // A short name of our own, so that a long target name cannot make it too long.
    std::string pattern = (folder / ".orvek-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor_ = ::mkstemp(name.data());
    if (descriptor_ < 0) {
        Fail(errno);
        return;
    }
    temporaryPath_ = name.data();
    if (::fchmod(descriptor_, NewFileMode()) != 0) Fail(errno);
}

SafeTextFile::~SafeTextFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void SafeTextFile::Fail(int errorNumber) {
    if (error_.empty())
        error_ = "Error writing file " + path_ + ": " + std::generic_category().message(errorNumber);
}

void SafeTextFile::WriteLine(std::string_view line) {
    if (Failed()) return;
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= BufferLimit) Flush();
}

void SafeTextFile::Restart() {
    buffer_.clear();
    if (Failed()) return;
    if (::ftruncate(descriptor_, 0) != 0 || ::lseek(descriptor_, 0, SEEK_SET) != 0) Fail(errno);
}

void SafeTextFile::Flush() {
    std::size_t done = 0;
    while (done < buffer_.size() && !Failed()) {
        const ssize_t written = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
        if (written >= 0)
            done += static_cast<std::size_t>(written);
        else if (errno != EINTR)
            Fail(errno);
    }
    buffer_.clear();
}

bool SafeTextFile::Commit() {
    if (!Failed()) Flush();
    if (!Failed() && ::fsync(descriptor_) != 0) Fail(errno);
    if (descriptor_ >= 0) {
        if (::close(descriptor_) != 0) Fail(errno);
        descriptor_ = -1;
    }
    if (Failed()) return false;
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        Fail(errno);
        return false;
    }
    temporaryPath_.clear();
    return true;
}

} // namespace orvek
