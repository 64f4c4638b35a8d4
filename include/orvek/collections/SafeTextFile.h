#pragma once
// A text file with CR LF line ends that is written beside its target as a temporary file and
// renamed over the target only once it is complete, so that a failed write never leaves a
// half-written file (or destroys the old one) under the target's name. The temporary file has
// no name where the file system allows (O_TMPFILE), so that a program killed while writing
// leaves nothing behind; elsewhere it is ".orvek-<pid>@<host>-XXXXXX", and the next file
// begun in that folder removes those whose process is gone.

#include <string>
#include <string_view>

namespace orvek {

class SafeTextFile {
public:
    // Creates the temporary file in the target's folder; Failed() tells whether that worked.
    // A target that is a folder fails here (EISDIR), not in Commit.
    explicit SafeTextFile(std::string path);
    ~SafeTextFile(); // an uncommitted temporary file is removed
    SafeTextFile(const SafeTextFile&) = delete;
    SafeTextFile& operator=(const SafeTextFile&) = delete;

    void WriteLine(std::string_view line); // ignored once the file has failed; buffered
    // Drops everything written so far (buffered or on the disk): the file starts empty again.
    void Restart();
    // The file goes in place of `path` instead; the temporary file stays where it is, so
    // `path` must be in the same folder as the first target.
    void Retarget(std::string path) { path_ = std::move(path); }
    // Writes what is left, flushes it to the disk and puts the file in place of the target.
    bool Commit();

    bool Failed() const { return !error_.empty(); }
    // "Error writing file <path>: <reason>" after a failure, else empty.
    const std::string& Error() const { return error_; }

private:
    void Fail(int errorNumber);
    void Flush();

    std::string path_;
    std::string temporaryPath_;
    std::string buffer_;
    std::string error_;
    int descriptor_ = -1;
};

} // namespace orvek
