#pragma once
// The message log: the traffic with the coordinating server written to a text file named
// after the model (model name + ".log", in the working folder), one entry per line with the
// clock in front. The file is opened and closed for every entry, so another program can read
// it between entries; once it would hold 1000 lines (a sent message brings its own line
// break, so its entry is two), its oldest lines are dropped through a second file (".lg2"),
// which exists only while that happens, so that 500 stay.
//
// One MessageLog per program, current while it lives (the desktop program holds it); the free
// functions act on the current one and do nothing when there is none. File errors are thrown
// as LogFileError to whoever was logging: the entry is lost, and the caller decides how to
// tell the user.

#include <orvek/kernel/Nested.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvek {

// A log file that could not be created, opened, read, written or replaced; the text names
// the file and the reason.
class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MessageLog : public Nested<MessageLog> {
public:
    static constexpr std::int32_t RotationCount = 1000; // lines counted that start a rotation
    static constexpr std::int32_t KeptCount = 500;      // the count after a rotation

    MessageLog() = default;

    // Starts the log the first time (a fresh file replacing an older one, "start logging");
    // later calls resume it ("resumes logging"), in a fresh file when the old one has gone.
    void StartLogging();
    // Writes "stop logging" and switches the log off; nothing when it is off. The log is off
    // afterwards even when the line could not be written.
    void StopLogging();
    bool LoggingOn() const { return loggingOn_; }
    // One entry: the clock "0.00", `tag` (" sent: ", " received: ", " Error: "), `text`.
    // Nothing while the log is off.
    void LogMessage(const std::string& text, const std::string& tag);

    // Lines of the file (start, resume and stop lines included) counted since it was created.
    std::int32_t LineCount() const { return lineCount_; }
    bool LogStarted() const { return logStarted_; }
    // The log's file name for the current model: the model name followed by ".log".
    static std::string FileName();

private:
    void CreateFile(const std::string& firstLine);
    void Rotate(std::int32_t count) const;

    std::string fileName_;   // bound when the file is created
    std::string secondName_; // the rotation's file beside it
    bool loggingOn_ = false;
    bool logStarted_ = false;
    std::int32_t lineCount_ = 0;
};

// The current log's operations; without a current log LoggingOn() is false and the others
// do nothing.
void StartLogging();
void StopLogging();
bool LoggingOn();
void LogMessage(const std::string& text, const std::string& tag);

} // namespace orvek
