// The message log file: its entries byte by byte, starting, resuming and stopping, the
// rotation at 1000 entries, and file errors, each in a fresh working folder of its own.

#include <orvek/link/MessageLog.h>

#include <orvek/kernel/Kernel.h>

#include "../support/WorkingFolder.h"
#include "../support/WritableStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;

// The file's physical lines, each of which must end with CR LF.
std::vector<std::string> Lines(const std::string& name) {
    // Cuts at each CR LF and moves `begin` past it, so `begin` equals the text's length only if
    // the last line is closed. A tail without CR LF is not returned as a line but fails the check
    // below. An empty file gives no lines and passes.
    const std::string text = ReadWholeFile(name);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(begin, text.size()) << "the file does not end with a line ending";
    return lines;
}

// Members are destroyed in reverse order, so the log goes first, then the kernel, then the folder
// the log file lies in.
class MessageLogTest : public ::testing::Test {
protected:
    // Runs after all members are built, so the name is set with the kernel already there. The
    // log's file name follows from it: "model" gives "model.log".
    MessageLogTest() { SetModelName("model"); }

    // Writes the clock straight into the kernel's status, so an entry can be stamped with a chosen
    // time without running a simulation.
    void At(double clock) { orvek::testing::WritableStatus().Clock = clock; }

    WorkingFolder folder;
    Kernel kernel;
    MessageLog log;
};

TEST_F(MessageLogTest, FirstStartReplacesAnOlderFileWithTheStartLine) {
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the log starts.
    std::ofstream("model.log", std::ios::binary) << "an older log\r\nof another run\r\n";
    At(12.5);
    EXPECT_EQ(MessageLog::FileName(), "model.log");
    log.StartLogging();
    EXPECT_EQ(ReadWholeFile("model.log"), "***12.50 start logging\r\n");
    EXPECT_TRUE(log.LoggingOn());
    EXPECT_TRUE(log.LogStarted());
    EXPECT_EQ(log.LineCount(), 1);
}

// Each entry ends with a CR LF of its own. A sent message already brings one, so it leaves an
// empty line behind it and counts as two; an empty text still counts as one.
TEST_F(MessageLogTest, EntriesAreTheClockTheTagAndTheTextWithASentMessagesOwnLineBreak) {
    struct EntryCase {
        const char* text;
        const char* tag;
        const char* line; // what the entry adds to the file
        int lines;        // and the lines it counts
    };
    const EntryCase cases[] = {
        {"$$?3!!head!!body\r\n", " sent: ", "7.25 sent: $$?3!!head!!body\r\n\r\n", 2},
        {"$$continue:8.00", " received: ", "7.25 received: $$continue:8.00\r\n", 1},
        {"SendStr from model model", " Error: ", "7.25 Error: SendStr from model model\r\n", 1},
        {"", " received: ", "7.25 received: \r\n", 1},
    };
    At(0);
    log.StartLogging();
    At(7.25);
    std::string expected = "***0.00 start logging\r\n";
    int count = 1;
    for (const EntryCase& entry : cases) {
        log.LogMessage(entry.text, entry.tag);
        expected += entry.line;
        // Adds to `count` inside the check, which evaluates its argument once. Over the cases it
        // goes 1, 3, 4, 5, 6.
        EXPECT_EQ(log.LineCount(), count += entry.lines) << entry.line;
    }
    EXPECT_EQ(ReadWholeFile("model.log"), expected);
}

// Builds its own kernel instead of using the fixture, because the separator is given to the
// kernel's constructor. The clock 1234.567 is rounded to two decimals.
TEST(MessageLogSeparator, TheClockUsesTheKernelsDecimalSeparator) {
    WorkingFolder folder;
    Kernel kernel(',');
    SetModelName("comma");
    MessageLog log;
    orvek::testing::WritableStatus().Clock = 1234.567;
    log.StartLogging();
    log.LogMessage("x", " received: ");
    EXPECT_EQ(ReadWholeFile("comma.log"), "***1234,57 start logging\r\n1234,57 received: x\r\n");
}

// Six lines count: start, "one", stop, two resumes and "two". The second stop and the message sent
// while off add neither text nor count.
TEST_F(MessageLogTest, StopAndStartAgainAppendToTheSameFileAndNothingIsWrittenWhileOff) {
    At(1);
    log.StartLogging();
    At(2);
    log.LogMessage("one", " received: ");
    At(3);
    log.StopLogging();
    EXPECT_FALSE(log.LoggingOn());
    log.StopLogging(); // already off: nothing
    At(4);
    log.LogMessage("lost", " received: ");
    At(5);
    log.StartLogging();
    log.StartLogging(); // each OK with the box ticked resumes again
    At(6);
    log.LogMessage("two", " sent: ");
    EXPECT_EQ(Lines("model.log"), (std::vector<std::string>{"***1.00 start logging", "2.00 received: one",
                                                            "***3.00 stop logging", "***5.00 resumes logging",
                                                            "***5.00 resumes logging", "6.00 sent: two"}));
    EXPECT_EQ(log.LineCount(), 6);
}

// The counter stood at 3 (start, "one", stop) when the file went. Had it been carried on, it would
// say 4 for a file of one line and the next rotation would come too early.
TEST_F(MessageLogTest, AResumedLogWhoseFileHasGoneStartsAFreshFileAndCount) {
    log.StartLogging();
    log.LogMessage("one", " received: ");
    log.StopLogging();
    ASSERT_TRUE(fs::remove("model.log"));
    At(9);
    log.StartLogging();
    EXPECT_EQ(ReadWholeFile("model.log"), "***9.00 resumes logging\r\n");
    EXPECT_EQ(log.LineCount(), 1);
}

struct RotationCase {
    const char* name;
    const char* tag;     // of the 998 messages that fill the log after its start line
    bool stopAndResume;  // two more counted lines at the end, so the counter passes 1000
    std::size_t dropped; // physical lines the rotation drops
};

TEST_F(MessageLogTest, RotationDropsTheOldestLinesKeepsTheRestAndLeavesNoSecondFile) {
    // Both cases end at 500 lines: 999 - 500 + 1 for the plain one and 1001 - 502 + 1 for the
    // other, the 1 being the entry that set off the rotation.
    const RotationCase cases[] = {
        {"plain entries", " received: ", false, 500},
        // The start, stop and resume lines count but do not rotate: the counter stands at
        // 1001 before the next entry, which makes it 1002, so 502 lines go.
        {"counter past 1000", " received: ", true, 502},
    };
    for (const RotationCase& rotation : cases) {
        SCOPED_TRACE(rotation.name);
        WorkingFolder caseFolder;
        MessageLog fresh;
        fresh.StartLogging();
        // The start line is number 1, so messages 2 to 999 leave the log one entry short of
        // rotating.
        for (int i = 2; i <= 999; ++i)
            fresh.LogMessage("m" + std::to_string(i), rotation.tag);
        if (rotation.stopAndResume) {
            fresh.StopLogging();
            fresh.StartLogging();
        }
        // Taken just before the rotation, so the expected file can be built from what was really
        // there: this list without its oldest lines, plus the new entry.
        const std::vector<std::string> before = Lines("model.log");
        ASSERT_EQ(fresh.LineCount(), rotation.stopAndResume ? 1001 : 999);

        At(42);
        fresh.LogMessage("new", " received: ");
        std::vector<std::string> expected(before.begin() + static_cast<long>(rotation.dropped), before.end());
        expected.push_back("42.00 received: new");
        EXPECT_EQ(Lines("model.log"), expected);
        EXPECT_EQ(fresh.LineCount(), 500);
        // The second file used during a rotation must be gone again by now.
        EXPECT_EQ(caseFolder.Entries(), std::set<std::string>{"model.log"});
        // The clock belongs to the fixture's kernel, which the cases share, so it is put back for
        // the next one.
        At(0);

        // The counter goes on from 500: the next rotation comes 500 entries later.
        for (int i = 501; i < 1000; ++i)
            fresh.LogMessage("n", " received: ");
        EXPECT_EQ(fresh.LineCount(), 999);
        const std::size_t lines = Lines("model.log").size();
        fresh.LogMessage("n", " received: ");
        // The file held 999 lines; 500 go and the new entry comes, which leaves 500 again.
        EXPECT_EQ(Lines("model.log").size(), lines - 500 + 1);
    }
}

// A sent message is two lines of the file: the file still never holds more than 1000 lines,
// whatever the mix, and keeps the newest entries.
TEST_F(MessageLogTest, TheFileStaysWithinItsLinesWhateverTheEntries) {
    // The endings give two, one and five physical lines per message, so the limit can be reached
    // in the middle of an entry as well as exactly.
    const struct {
        const char* name;
        const char* tag;
        const char* end; // of each message
    } cases[] = {{"sent messages", " sent: ", "\r\n"}, {"received messages", " received: ", ""},
                 {"messages of many lines", " sent: ", "\r\n\r\n\r\n\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingFolder caseFolder;
        MessageLog fresh;
        fresh.StartLogging();
        std::size_t most = 0;
        for (int i = 0; i < 5000; ++i) {
            fresh.LogMessage("m" + std::to_string(i) + c.end, c.tag);
            // Reading the file after every message would be slow. A step of 97 shares no factor
            // with 500, so the samples fall at shifting points between rotations; the last message
            // is always included.
            if (i % 97 == 0 || i == 4999) most = std::max(most, Lines("model.log").size());
        }
        const std::vector<std::string> lines = Lines("model.log");
        EXPECT_LE(most, static_cast<std::size_t>(MessageLog::RotationCount));
        EXPECT_GE(lines.size(), static_cast<std::size_t>(MessageLog::KeptCount));
        EXPECT_EQ(static_cast<std::size_t>(fresh.LineCount()), lines.size());
        // Searches rather than looking at the last line, because a sent message is followed by its
        // empty lines.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "0.00" + std::string(c.tag) + "m4999"), lines.end());
    }
}

TEST_F(MessageLogTest, FilesThatCannotBeMadeOrWrittenThrowNamingTheFileAndLeaveTheLogOff) {
    struct ErrorCase {
        const char* name;
        std::string model;
        std::function<void()> prepare;
        const char* reason;
    };
    const ErrorCase cases[] = {
        {"a folder of the log's name", "model", [] { fs::create_directory("model.log"); }, "Is a directory"},
        {"a folder that is not there", "missing/model", [] {}, "No such file or directory"},
        {"a full disk", "model", [] { fs::create_symlink("/dev/full", "model.log"); },
         "No space left on device"},
    };
    for (const ErrorCase& error : cases) {
        SCOPED_TRACE(error.name);
        // Made before `prepare` runs, since the paths used there are relative and must land in
        // this case's folder.
        WorkingFolder caseFolder;
        SetModelName(error.model);
        error.prepare();
        MessageLog fresh;
        try {
            fresh.StartLogging();
            // Records the failure without leaving the test, so the state checks below still run
            // for this case.
            ADD_FAILURE() << "no error";
        } catch (const LogFileError& thrown) {
            const std::string text = thrown.what();
            EXPECT_NE(text.find(error.model + ".log"), std::string::npos) << text;
            EXPECT_NE(text.find(error.reason), std::string::npos) << text;
        }
        // A start that fails leaves no trace in the log's state, as if it had never been asked
        // for.
        EXPECT_FALSE(fresh.LoggingOn());
        EXPECT_FALSE(fresh.LogStarted());
        EXPECT_EQ(fresh.LineCount(), 0);
    }
}

TEST_F(MessageLogTest, AReadOnlyFolderRefusesTheLog) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    // Without write permission on the folder no file can be created in it. The superuser is not
    // held back by this, hence the skip above.
    fs::permissions(fs::current_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(log.StartLogging(), LogFileError);
    EXPECT_FALSE(log.LoggingOn());
}

TEST_F(MessageLogTest, AnEntryThatCannotBeWrittenIsLostAndNotCountedAndStopStillSwitchesOff) {
    log.StartLogging();
    log.LogMessage("kept", " received: ");
    ASSERT_TRUE(fs::remove("model.log"));
    // Every write to /dev/full fails for lack of space. The swap works because the log reaches its
    // file by name for each entry; a handle kept open would go on writing to the removed file.
    fs::create_symlink("/dev/full", "model.log"); // the disk is full from here on
    EXPECT_THROW(log.LogMessage("lost", " received: "), LogFileError);
    // The start line and "kept" make 2; the lost entry must not be counted, or the counter would
    // run ahead of the file.
    EXPECT_EQ(log.LineCount(), 2);
    EXPECT_TRUE(log.LoggingOn());
    // Stopping writes a line too, so it throws here as well, yet the log must be off afterwards.
    EXPECT_THROW(log.StopLogging(), LogFileError);
    EXPECT_FALSE(log.LoggingOn()); // no log that fails every message stays on
}

TEST_F(MessageLogTest, AFailedRotationLeavesTheLogAndTheCounterAsTheyWere) {
    log.StartLogging();
    for (int i = 2; i <= 999; ++i)
        log.LogMessage("m", " received: ");
    const std::string before = ReadWholeFile("model.log");
    // With 999 lines counted the next entry rotates, and a folder of the second file's name blocks
    // that.
    fs::create_directory("model.lg2"); // the second file cannot be made
    EXPECT_THROW(log.LogMessage("lost", " received: "), LogFileError);
    EXPECT_EQ(ReadWholeFile("model.log"), before);
    EXPECT_EQ(log.LineCount(), 999);
    EXPECT_TRUE(fs::is_directory("model.lg2")); // not ours: left alone

    fs::remove("model.lg2");
    // The counter still stands at 999, so this entry tries the rotation again, and now it
    // succeeds: 999 - 500 + 1 = 500.
    log.LogMessage("kept", " received: ");
    EXPECT_EQ(log.LineCount(), 500);
    EXPECT_EQ(Lines("model.log").back(), "0.00 received: kept");
    EXPECT_FALSE(fs::exists("model.lg2"));
}

// Not a fixture test, because the fixture's own log would be there from the start and the case
// without a log could not be tried.
TEST(MessageLogFunctions, ForwardToTheCurrentLogAndDoNothingWithoutOne) {
    WorkingFolder folder;
    Kernel kernel;
    SetModelName("model");
    StartLogging();
    LogMessage("x", " received: ");
    StopLogging();
    EXPECT_FALSE(LoggingOn());
    EXPECT_TRUE(folder.Entries().empty());
    {
        // Constructing the log is enough to make it the current one: the free functions below
        // reach it without being given it. Its three lines are start, "x" and stop.
        MessageLog log;
        StartLogging();
        EXPECT_TRUE(LoggingOn());
        LogMessage("x", " received: ");
        StopLogging();
        EXPECT_FALSE(LoggingOn());
        EXPECT_EQ(log.LineCount(), 3);
    }
    // Asked once more after the log is destroyed, when the free functions must again manage
    // without one.
    EXPECT_FALSE(LoggingOn());
}

} // namespace
} // namespace orvek::testing
