#include <orvek/collections/SafeTextFile.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {
namespace {

constexpr std::size_t BufferLimit = 64 * 1024;

// A temporary file that has a name is called ".orvek-<pid>@<host>-XXXXXX": short, so that a
// long target name cannot make it too long, and telling which process made it, so that a
// later run can remove it once that process is gone (killed before it could remove it).
constexpr std::string_view TemporaryPrefix = ".orvek-";
constexpr std::size_t RandomLength = 6;

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "-";
    std::string host = name;
    // Only what a host name may hold, so that the name stays one plain file name.
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return host.empty() ? "-" : host;
}

std::string OwnerPart() {
    return std::to_string(::getpid()) + "@" + HostName();
}

// The pid of the process of this host that made the temporary file `name`, or 0 when
// `name` is not one of ours (another pattern, or another host's).
pid_t TemporaryOwner(std::string_view name, const std::string& host) {
    if (name.substr(0, TemporaryPrefix.size()) != TemporaryPrefix) return 0;
    name.remove_prefix(TemporaryPrefix.size());
    if (name.size() < RandomLength + 1) return 0;
    const std::string_view random = name.substr(name.size() - RandomLength);
    for (const char c : random)
        if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
    name.remove_suffix(RandomLength);
    if (name.back() != '-') return 0;
    name.remove_suffix(1);
    const auto at = name.find('@');
    if (at == std::string_view::npos || at == 0 || at > 9 || name.substr(at + 1) != host) return 0;
    std::int64_t pid = 0;
    for (const char c : name.substr(0, at)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes from `folder` the named temporary files of this user that processes of this host
// left behind when they were killed: a file is removed only if its name is one this class
// gives and the process it names is gone.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    const std::string host = HostName();
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t owner = TemporaryOwner(entry->d_name, host);
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue; // alive (or not ours to ask)
        struct stat status {};
        if (::fstatat(::dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
        ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// A new name for a temporary file in `folder`, not yet taken when it was made.
std::string TemporaryName(const std::string& folder) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string random(RandomLength, 'x');
    for (char& c : random)
        c = Letters[source() % (sizeof Letters - 1)];
    return (std::filesystem::path(folder) / (std::string(TemporaryPrefix) + OwnerPart() + "-" + random))
        .string();
}

} // namespace

SafeTextFile::SafeTextFile(std::string path) : path_(std::move(path)) {
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (folder.empty()) folder = ".";
    // A folder under the target's name is found now, not when the file is put in place at
    // the end of a run.
    struct stat target {};
    if (::lstat(path_.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        Fail(EISDIR);
        return;
    }
    RemoveStaleTemporaries(folder);
    // A file without a name, where the file system makes one: nothing is left behind when
    // the program is killed. It gets a name only in Commit. The mode is that of any new
    // file (umask applies).
    descriptor_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
        // It is named through /proc, the one way open to every user: without /proc it could
        // never be put in place, so a named temporary file is used instead.
        if (::access(("/proc/self/fd/" + std::to_string(descriptor_)).c_str(), F_OK) == 0) return;
        ::close(descriptor_);
        descriptor_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        Fail(errno);
        return;
    }
    std::string pattern =
        (std::filesystem::path(folder) / (std::string(TemporaryPrefix) + OwnerPart() + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        Fail(errno);
        return;
    }
    temporaryPath_ = name.data();
    // The permissions an ordinary newly created file would get (mkstemp makes it private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(descriptor_, static_cast<mode_t>(0666 & ~mask)) != 0) Fail(errno);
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
    // A file without a name gets one beside the target, then takes the target's place as a
    // named one does: a link cannot replace a file.
    if (!Failed() && temporaryPath_.empty() && descriptor_ >= 0) {
        std::string folder = std::filesystem::path(path_).parent_path().string();
        if (folder.empty()) folder = ".";
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        for (int attempt = 0; attempt < 100 && temporaryPath_.empty() && !Failed(); ++attempt) {
            const std::string name = TemporaryName(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporaryPath_ = name;
            else if (errno != EEXIST)
                Fail(errno);
        }
        if (temporaryPath_.empty()) Fail(EEXIST);
    }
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
