// The CSV file of a collection: its bytes, its name, and what happens when it cannot be written.

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <cmath>
#include <csignal>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;

class CsvFile : public ::testing::Test {
protected:
    Kernel kernel; // numbers are written with its decimal separator
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvek-csv-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Whether the folder's file system makes files without a name (O_TMPFILE).
    bool TemporaryFilesWithoutNames() const {
        const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (descriptor < 0) return false;
        ::close(descriptor);
        return true;
    }

    // Every entry of the folder, recursively, relative to it.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.insert(fs::relative(entry.path(), folder).string());
        return names;
    }
};

TEST_F(CsvFile, HoldsTheHeaderAndOneLinePerObservationWithOneDecimal) {
    OrvekCollectionData data;
    data.Collect(12.5, 3);
    data.Collect(20, 4);
    std::string error = "untouched";
    ASSERT_TRUE(data.SaveToCSV(Path("passing.csv"), "Passing time", &error));
    EXPECT_EQ(Read(Path("passing.csv")), "X,Passing time\r\n12.5,3.0\r\n20.0,4.0\r\n");
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(Entries(), std::set<std::string>{"passing.csv"}); // no temporary file left behind
}

TEST_F(CsvFile, RoundsToOneDecimalAndKeepsTheOrderOfCollecting) {
    OrvekCollectionData data;
    data.Collect(0.25, -0.25);
    data.Collect(1234.96, 1e20);
    data.Collect(-3, 0.04);
    data.Collect(0, -0.04);
    ASSERT_TRUE(data.SaveToCSV(Path("r.csv"), "R"));
    EXPECT_EQ(Read(Path("r.csv")), "X,R\r\n0.3,-0.3\r\n1235.0,1E20\r\n-3.0,0.0\r\n0.0,0.0\r\n");
}

TEST_F(CsvFile, OfAnEmptyCollectionHoldsOnlyTheHeader) {
    OrvekCollectionData data;
    ASSERT_TRUE(data.SaveToCSV(Path("empty.csv"), "Waiting, left"));
    EXPECT_EQ(Read(Path("empty.csv")), "X,Waiting, left\r\n");
}

// The fields follow the decimal separator and are not quoted, so a comma adds commas.
TEST_F(CsvFile, UsesTheDecimalSeparatorOfTheLocaleUnquoted) {
    SetDecimalSeparator(',');
    OrvekCollectionData data;
    data.Collect(12.5, 3);
    data.Collect(20, 4);
    ASSERT_TRUE(data.SaveToCSV(Path("comma.csv"), "Passing time"));
    EXPECT_EQ(Read(Path("comma.csv")), "X,Passing time\r\n12,5,3,0\r\n20,0,4,0\r\n");
}

TEST_F(CsvFile, ReplacesAnExistingFileCompletely) {
    std::ofstream(Path("old.csv")) << std::string(5000, 'z');
    OrvekCollectionData data;
    data.Collect(1, 2);
    ASSERT_TRUE(data.SaveToCSV(Path("old.csv"), "T"));
    EXPECT_EQ(Read(Path("old.csv")), "X,T\r\n1.0,2.0\r\n");
}

TEST_F(CsvFile, ManyObservationsAreAllWritten) {
    OrvekCollectionData data;
    std::string expected = "X,Many\r\n";
    for (int i = 0; i < 20000; ++i) {
        data.Collect(i, i % 7);
        expected += std::to_string(i) + ".0," + std::to_string(i % 7) + ".0\r\n";
    }
    ASSERT_TRUE(data.SaveToCSV(Path("many.csv"), "Many"));
    EXPECT_EQ(Read(Path("many.csv")), expected);
}

TEST_F(CsvFile, GetsThePermissionsOfAnOrdinaryNewFile) {
    const mode_t previous = ::umask(022);
    OrvekCollectionData data;
    const bool saved = data.SaveToCSV(Path("mode.csv"), "M");
    ::umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(Path("mode.csv")).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                              fs::perms::group_read | fs::perms::others_read);
}

struct NameCase {
    std::string name;    // given to SaveToCSV, relative to the test folder
    std::string written; // the file that appears; empty: none
};

class CsvFileName : public CsvFile, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CsvFileName, GetsCsvAddedOnlyWhenItHasNoDotAnywhere) {
    fs::create_directory(folder / "dir.d");
    OrvekCollectionData data;
    data.Collect(1, 2);
    const std::string name = GetParam().name.empty() ? "" : Path(GetParam().name);
    ASSERT_TRUE(data.SaveToCSV(name, "T"));
    std::set<std::string> expected{"dir.d"};
    if (!GetParam().written.empty()) {
        expected.insert(GetParam().written);
        EXPECT_EQ(Read(Path(GetParam().written)), "X,T\r\n1.0,2.0\r\n");
    }
    EXPECT_EQ(Entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, CsvFileName,
                         ::testing::Values(NameCase{"", ""}, NameCase{"out", "out.csv"},
                                           NameCase{"out.txt", "out.txt"}, NameCase{"out.", "out."},
                                           // the folder's dot counts: no extension is added
                                           NameCase{"dir.d/out", "dir.d/out"}));

TEST_F(CsvFile, InAMissingFolderReportsTheErrorAndWritesNothing) {
    OrvekCollectionData data;
    data.Collect(1, 2);
    const std::string path = Path("missing/out.csv");
    std::string error;
    EXPECT_FALSE(data.SaveToCSV(path, "T", &error));
    EXPECT_EQ(error, "Error writing file " + path + ": No such file or directory");
    EXPECT_FALSE(data.SaveToCSV(path, "T")); // without an error text as well
    EXPECT_TRUE(Entries().empty());
}

TEST_F(CsvFile, OverAFolderReportsTheErrorAndLeavesNoTemporaryFile) {
    fs::create_directory(folder / "taken.csv");
    std::ofstream(folder / "taken.csv" / "inside") << "keep";
    OrvekCollectionData data;
    data.Collect(1, 2);
    std::string error;
    EXPECT_FALSE(data.SaveToCSV(Path("taken.csv"), "T", &error));
    EXPECT_EQ(error.rfind("Error writing file " + Path("taken.csv") + ": ", 0), 0u) << error;
    EXPECT_EQ(Entries(), (std::set<std::string>{"taken.csv", "taken.csv/inside"}));
    EXPECT_EQ(Read(folder / "taken.csv" / "inside"), "keep");
}

// A streamed file holds what SaveToCSV would write for the same observations, appears only
// when finished, and costs no memory for the observations.
TEST_F(CsvFile, StreamedHoldsTheBytesSaveToCsvWritesAndAppearsOnlyWhenFinished) {
    for (const int toldAt : {0, 3, 150}) { // before any observation, before and after the 100th
        SCOPED_TRACE(toldAt);
        OrvekCollectionData kept, streamed;
        for (int i = 0; i < 20000; ++i) {
            if (i == toldAt) {
                ASSERT_TRUE(streamed.StreamTo(Path("streamed"), "Passing time"));
            }
            const double y = std::fmod(i * 37.0, 101.0) + 0.05 * (i % 7);
            kept.Collect(i * 0.25, y);
            streamed.Collect(i * 0.25, y);
        }
        EXPECT_TRUE(streamed.Observations().empty());
        EXPECT_EQ(streamed.Quantile(95), kept.Quantile(95));
        EXPECT_EQ(Entries().count("streamed.csv"), 0u) << "in place before it is finished";
        // Where the file system has files without a name, the file has none until it is
        // finished: a program killed now leaves nothing behind.
        if (TemporaryFilesWithoutNames()) {
            EXPECT_EQ(Entries(), std::set<std::string>{});
        }
        std::string error = "untouched";
        ASSERT_TRUE(streamed.FinishStream(&error));
        EXPECT_EQ(error, "untouched");
        EXPECT_FALSE(streamed.Streaming());
        ASSERT_TRUE(kept.SaveToCSV(Path("kept"), "Passing time"));
        EXPECT_EQ(Read(Path("streamed.csv")), Read(Path("kept.csv")));
        EXPECT_EQ(Entries(), (std::set<std::string>{"kept.csv", "streamed.csv"})); // no temporary file
        fs::remove(Path("kept.csv"));
        fs::remove(Path("streamed.csv"));
    }
}

TEST_F(CsvFile, StreamedStartsAfreshWhenTheValuesAreCleared) {
    OrvekCollectionData data;
    ASSERT_TRUE(data.StreamTo(Path("c.csv"), "C"));
    for (int i = 0; i < 5000; ++i) // beyond the write buffer, so that part is on the disk
        data.Collect(i, 1);
    data.ClearValues();
    data.Collect(7, 8);
    ASSERT_TRUE(data.FinishStream());
    EXPECT_EQ(Read(Path("c.csv")), "X,C\r\n7.0,8.0\r\n");
}

TEST_F(CsvFile, StreamedLeavesNothingWhenTheCollectionGoesUnfinished) {
    std::ofstream(Path("old.csv")) << "the last run's\n";
    {
        OrvekCollectionData data;
        ASSERT_TRUE(data.StreamTo(Path("old.csv"), "T"));
        data.Collect(1, 2);
    }
    EXPECT_EQ(Entries(), std::set<std::string>{"old.csv"});
    EXPECT_EQ(Read(Path("old.csv")), "the last run's\n");
}

TEST_F(CsvFile, StreamedReportsAFileThatCannotBeBegunOrWrittenAndKeepsTheOldOne) {
    OrvekCollectionData data;
    std::string error;
    // Found when the file is begun, not when it is put in place at the end of a run.
    fs::create_directory(folder / "taken.csv");
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{"missing/out.csv", "No such file or directory"},
          {"taken.csv", "Is a directory"}}) {
        EXPECT_FALSE(data.StreamTo(Path(name), "T", &error)) << name;
        EXPECT_EQ(error, "Error writing file " + Path(name) + ": " + reason);
        EXPECT_FALSE(data.Streaming());
    }
    fs::remove(folder / "taken.csv");

    // A file system that fills up during the run: the file may not grow past 64 KiB.
    std::ofstream(Path("full.csv")) << "the last run's\n";
    ASSERT_TRUE(data.StreamTo(Path("full.csv"), "T"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 20000; ++i)
            data.Collect(i, i);
        std::string childError;
        const bool finished = data.FinishStream(&childError);
        ::_exit(!finished && childError == "Error writing file " + Path("full.csv") + ": File too large" ? 0
                                                                                                         : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write went unreported";
    EXPECT_EQ(Read(Path("full.csv")), "the last run's\n");
    EXPECT_EQ(Entries(), (std::set<std::string>{"full.csv"})); // the child removed its temporary file
}

// A named temporary file (where the file system has no files without a name) is left behind
// when its program is killed. A later file in the folder removes those of processes of this
// host that are gone, and nothing else.
TEST_F(CsvFile, BeginningAFileRemovesOnlyTheTemporaryFilesOfProcessesThatAreGone) {
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string owner = std::to_string(gone) + "@" + host;
    struct StaleCase {
        std::string name;
        bool removed;
    };
    const std::vector<StaleCase> cases = {
        {".orvek-" + owner + "-Ab3dE9", true},
        {".orvek-" + owner + "-zzzzzz", true},
        {".orvek-1@" + std::string(host) + "-Ab3dE9", false},                     // a process that is there
        {".orvek-" + std::to_string(::getpid()) + "@" + host + "-Ab3dE9", false}, // this one
        {".orvek-" + std::to_string(gone) + "@other.host-Ab3dE9", false},         // another host's
        {".orvek-" + owner + "-Ab3dE", false},                                    // not our pattern
        {".orvek-" + owner + "-Ab3dE9.csv", false},
        {".orvek-" + owner + "-Ab3d_9", false},
        {".orvek-Ab3dE9", false},
        {"orvek-" + owner + "-Ab3dE9", false},
        {"out.csv", false},
    };
    for (const StaleCase& c : cases)
        std::ofstream(folder / c.name) << "left\n";
    fs::create_directory(folder / (".orvek-" + owner + "-Folder")); // a folder is never ours
    OrvekCollectionData data;
    ASSERT_TRUE(data.StreamTo(Path("new.csv"), "T"));
    for (const StaleCase& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / (".orvek-" + owner + "-Folder")));
    ASSERT_TRUE(data.FinishStream());
}

} // namespace
} // namespace orvek::testing
