#include <orvek/link/MessageLog.h>

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/TextFormat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace orvek {
namespace {

constexpr char LineEnding[] = "\r\n";

[[noreturn]] void Fail(const char* action, const std::string& name, int error) {
    throw LogFileError("Cannot " + std::string(action) + " the message log file " + name + ": " +
                       std::strerror(error));
}

// A file of the log, closed on every way out; Close() reports whether everything written
// really reached the file (a full disk shows only when the buffer is flushed).
class LogFile {
public:
    LogFile(const std::string& name, const char* mode, const char* action) : name_(name) {
        file_ = std::fopen(name.c_str(), mode);
        if (!file_) Fail(action, name_, errno);
    }
    ~LogFile() {
        if (file_) std::fclose(file_);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // `line` followed by the platform's line ending.
    void WriteLine(const std::string& line) {
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
            std::fwrite(LineEnding, 1, 2, file_) != 2)
            Fail("write", name_, errno);
    }
    // The next line without its line ending (LF, or CR LF); false at the end of the file.
    bool ReadLine(std::string& line) {
        line.clear();
        int c;
        while ((c = std::getc(file_)) != EOF && c != '\n')
            line += static_cast<char>(c);
        if (std::ferror(file_)) Fail("read", name_, errno);
        if (c == EOF && line.empty()) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    void Close() {
        std::FILE* file = std::exchange(file_, nullptr);
        int error = 0;
        if (std::fflush(file) != 0) error = errno;
        if (std::fclose(file) != 0 && error == 0) error = errno;
        if (error != 0) Fail("write", name_, error);
    }

private:
    std::string name_;
    std::FILE* file_ = nullptr;
};

void AppendLine(const std::string& name, const std::string& line) {
    LogFile file(name, "ab", "open");
    file.WriteLine(line);
    file.Close();
}

std::string Clock() {
    return FormatFixed(Now(), 2);
}

bool FileExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(name, error);
}

} // namespace

std::string MessageLog::FileName() {
    return GetModelName() + ".log";
}

void MessageLog::CreateFile(const std::string& firstLine) {
    const std::string model = GetModelName();
    LogFile file(model + ".log", "wb", "create"); // an older file of that name is emptied
    file.WriteLine(firstLine);
    file.Close();
    fileName_ = model + ".log";
    secondName_ = model + ".lg2";
}

void MessageLog::StartLogging() {
    if (logStarted_) {
        const std::string line = "***" + Clock() + " resumes logging";
        if (FileExists(fileName_)) {
            AppendLine(fileName_, line);
        } else {
            CreateFile(line);
            lineCount_ = 0;
        }
    } else {
        CreateFile("***" + Clock() + " start logging");
        lineCount_ = 0;
        logStarted_ = true;
    }
    loggingOn_ = true;
    ++lineCount_;
}

void MessageLog::StopLogging() {
    if (!loggingOn_) return;
    // Off even when the line fails: a log that cannot be written must not stay on and fail
    // every message that follows.
    loggingOn_ = false;
    AppendLine(fileName_, "***" + Clock() + " stop logging");
    ++lineCount_;
}

void MessageLog::LogMessage(const std::string& text, const std::string& tag) {
    if (!loggingOn_) return;
    const std::string entry = Clock() + tag + text;
    // Lines as the file holds them: a sent message brings its own line break.
    const auto lines = static_cast<std::int32_t>(std::min<std::size_t>(
        1 + static_cast<std::size_t>(std::count(entry.begin(), entry.end(), '\n')), RotationCount));
    // The counter changes only with what reaches the file: a lost entry is not counted, and
    // a rotation that failed leaves the counter that asks for it again.
    std::int32_t count = lineCount_ + lines;
    if (count >= RotationCount) {
        Rotate(count);
        count = std::max(KeptCount, lines);
        lineCount_ = count - lines;
    }
    AppendLine(fileName_, entry);
    lineCount_ = count;
}

// Drops the first `count` - KeptCount lines of the file and keeps the rest in order: the
// file never holds more than RotationCount lines, and each rotation reads at most that many. The second file replaces the log
// in one step, so a failure leaves the log as it was and no second file behind.
void MessageLog::Rotate(std::int32_t count) const {
    LogFile log(fileName_, "rb", "open");
    std::string line;
    // A file shorter than the counter says (edited meanwhile) is simply used up.
    for (std::int32_t left = count; left > KeptCount; --left)
        if (!log.ReadLine(line)) break;
    LogFile copy(secondName_, "wb", "create");
    try {
        while (log.ReadLine(line))
            copy.WriteLine(line);
        copy.Close();
        if (std::rename(secondName_.c_str(), fileName_.c_str()) != 0) Fail("replace", fileName_, errno);
    } catch (const LogFileError&) {
        std::remove(secondName_.c_str()); // made here: no second file stays behind
        throw;
    }
}

void StartLogging() {
    if (MessageLog* log = MessageLog::Current()) log->StartLogging();
}
void StopLogging() {
    if (MessageLog* log = MessageLog::Current()) log->StopLogging();
}
bool LoggingOn() {
    const MessageLog* log = MessageLog::Current();
    return log && log->LoggingOn();
}
void LogMessage(const std::string& text, const std::string& tag) {
    if (MessageLog* log = MessageLog::Current()) log->LogMessage(text, tag);
}

} // namespace orvek
