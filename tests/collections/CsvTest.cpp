// The CSV file of a collection: its bytes, its name, and what happens when it cannot be written.

#include "collections/OrvekCollectionData.h"
#include "kernel/Kernel.h"
#include "kernel/TextFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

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

} // namespace
} // namespace orvek::testing
