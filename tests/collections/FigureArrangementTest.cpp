// What the collections window decides without the window: which figure shows each
// collection, the settings file written and read back, and the CSV files at closing.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include "RecordingWindow.h"
#include "collections/FigureArrangement.h"
#include "collections/OrvekCollectionFigure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Outcome = FigureArrangement::LoadOutcome;
using namespace std::string_literals;

// Checks that figures and collections keep naming each other through choices in the Form column,
// through loading and saving of settings, and through closing. The tests drive a FigureArrangement
// over recording windows, whose log shows the order in which collections are added and removed and
// figures closed. One fixture supplies the registry, three collections and a temporary folder, and
// its teardown checks the links again. The settings tests build a text from lists of lines, load
// it and compare figures, form texts, colours and CSV names. Loading goes by the position of a
// line, so expected line numbers follow from the helpers' order.
constexpr const char* LeftTitle = "Waitingtime ships arriving left";
constexpr const char* RightTitle = "Waitingtime ships arriving right";
constexpr const char* PassingTitle = "Passing time";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines joined with CR LF after each.
std::string Lines(const Texts& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// One figure's block with the initial settings of a figure.
Texts FigureBlock(const std::string& title) {
    return {"Title=" + title, "Top=238",    "Left=299",        "Height=314",     "Width=484",
            "Type=None",      "MinX=0.0",   "MinY=0.0",        "MaxX=1000.0",    "MaxY=100.0",
            "Range=200.0",    "Classes=20", "ClassWidth=10.0", "HistogramView=0"};
}

// A settings file with these figures (initial settings) and these collection lines.
std::string SettingsText(const Texts& figures, const Texts& collectionLines, bool withSection = true) {
    Texts lines{"[Figures]"};
    for (const std::string& title : figures)
        for (const std::string& line : FigureBlock(title))
            lines.push_back(line);
    if (withSection) lines.push_back("[Collections]");
    lines.insert(lines.end(), collectionLines.begin(), collectionLines.end());
    return Lines(lines);
}

// Saving is compared with this file and loading starts from it, so a change of the format needs a
// change of the file as well.
std::string Golden() {
    return ReadFile(fs::path(ORVEK_COLLECTIONS_GOLDEN_DIR) / "Halvo.ocs");
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one matches at every
// position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The order of the members matters, because they are destroyed from the last to the first. The
// collections go while the arrangement and the registry still exist, and the figures' windows
// close while the log they were given by address is still there.
class Arrangement : public ::testing::Test {
protected:
    Kernel kernel;
    Texts log; // the recording windows' events
    // The collections are constructed with a title alone, yet the tests find them in this
    // registry, so it has to exist before the first of them.
    CollectionRegistry list;
    FigureArrangement arrangement{list, RecordingWindows(&log)};
    // After the arrangement: the collections go first, as the model's do.
    OrvekCollection left{LeftTitle};
    // The registry lists the collections in the order of creation: left, right, passing. The
    // closing tests depend on it, and the expected texts name the collections in the same order.
    OrvekCollection right{RightTitle};
    OrvekCollection passing{PassingTitle};
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvek-figures-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // An empty text means that figures and collections agree about who shows whom. Checking
        // here covers the tests that look at one side of the link only.
        EXPECT_EQ(arrangement.Inconsistency(), "");
        fs::remove_all(folder);
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }
    std::string Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }

    Texts FigureTitles() const {
        Texts titles;
        for (const auto& figure : arrangement.FigureList())
            titles.push_back(figure->Title);
        return titles;
    }
    Texts Forms() const {
        // The text comes from the collection alone and needs no arrangement, so it can still be
        // asked after an arrangement is destroyed.
        return {FigureArrangement::FormText(left), FigureArrangement::FormText(right),
                FigureArrangement::FormText(passing)};
    }
    OrvekCollectionFigure& FigureAt(std::size_t index) const { return *arrangement.FigureList().at(index); }

    // The example of the settings file: the left waiting times in a new figure in the graph
    // view, with a CSV file; the other two hidden.
    void ArrangeExample() {
        // A failed ASSERT leaves this helper, not the test that called it; the test then runs on
        // with an incomplete arrangement.
        ASSERT_EQ(arrangement.ChooseForm(left, 1), "Figure 1");
        FigureAt(0).SetViewType(FigureKind::Graph);
        WindowOf(FigureAt(0)).SetGeometry({238, 299, 314, 484});
        left.SetCSVFile("left.csv");
    }
    void ExpectExample() {
        ASSERT_EQ(FigureTitles(), Texts{"Figure 1"});
        const OrvekCollectionFigure& figure = FigureAt(0);
        EXPECT_EQ(figure.ViewType, FigureKind::Graph);
        const WindowGeometry place = WindowOf(figure).geometry;
        EXPECT_EQ((std::vector<int>{place.Top, place.Left, place.Height, place.Width}),
                  (std::vector<int>{238, 299, 314, 484}));
        EXPECT_EQ(Forms(), (Texts{"Figure 1", "Hidden", "Hidden"}));
        // The link is checked from several sides: the collection's form text, the figure's list
        // and the line in the window. An update that misses one of them is noticed here.
        EXPECT_EQ(figure.Collections(), std::vector<OrvekCollectionData*>{&left});
        EXPECT_NE(WindowOf(figure).LineOf(left), nullptr);
        EXPECT_EQ(left.CSVFile(), "left.csv");
        EXPECT_EQ(right.CSVFile(), "");
    }
};

// The Form column.

TEST_F(Arrangement, OffersHiddenNewFigureAndTheFigures) {
    // The positions in this list are the numbers ChooseForm takes: 0 hides, 1 makes a new figure,
    // and 2 + n picks the figure at index n. With two figures open, choice 3 is therefore "Figure
    // 2".
    EXPECT_EQ(arrangement.FormChoices(), (Texts{"Hidden", "New Figure"}));
    arrangement.ChooseForm(left, 1);
    arrangement.ChooseForm(right, 1);
    EXPECT_EQ(arrangement.FormChoices(), (Texts{"Hidden", "New Figure", "Figure 1", "Figure 2"}));
}

// A choice the list no longer holds (the combo was filled before a figure went) changes
// nothing; the sanitizer build aborts on any read past the list.
TEST_F(Arrangement, AChoicePastTheListChangesNothing) {
    arrangement.ChooseForm(left, 1);
    arrangement.ChooseForm(right, 2);
    // One figure is open, so 0 to 2 are valid and 3 is the first choice past the list. The -1
    // becomes the largest std::size_t, so a bound check that added something to the choice would
    // wrap round to a small number and let it through.
    for (const std::size_t choice : {std::size_t{3}, std::size_t{4}, static_cast<std::size_t>(-1)}) {
        SCOPED_TRACE(choice);
        EXPECT_EQ(arrangement.ChooseForm(passing, choice), "Hidden");
        // The returned text is the form the collection has after the call, not an echo of the
        // choice, so a refused choice returns the old form.
        EXPECT_EQ(arrangement.ChooseForm(left, choice), "Figure 1");
        EXPECT_EQ(FigureTitles(), Texts{"Figure 1"});
        EXPECT_EQ(Forms(), (Texts{"Figure 1", "Figure 1", "Hidden"}));
    }
}

TEST_F(Arrangement, HiddenForAHiddenCollectionChangesNothing) {
    EXPECT_EQ(arrangement.ChooseForm(left, 0), "Hidden");
    EXPECT_TRUE(arrangement.FigureList().empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(Arrangement, NewFiguresAreNumberedAndNoNumberComesAgain) {
    EXPECT_EQ(arrangement.ChooseForm(left, 1), "Figure 1");
    EXPECT_EQ(arrangement.ChooseForm(right, 1), "Figure 2");
    EXPECT_EQ(FigureTitles(), (Texts{"Figure 1", "Figure 2"}));
    EXPECT_EQ(WindowOf(FigureAt(1)).caption, "Figure 2");
    EXPECT_EQ(right.Figure(), &FigureAt(1));
    // Hiding the only collection of a figure closes the figure as well, so no figure is left after
    // these two calls.
    EXPECT_EQ(arrangement.ChooseForm(left, 0), "Hidden");
    EXPECT_EQ(arrangement.ChooseForm(right, 0), "Hidden");
    EXPECT_TRUE(arrangement.FigureList().empty());
    // The number comes from a count of the figures made so far, not from the length of the list:
    // the list is empty here, but two figures were made, so the next is the third. FigureCount
    // returns that running count, 3, while one figure is open.
    EXPECT_EQ(arrangement.ChooseForm(passing, 1), "Figure 3");
    EXPECT_EQ(FigureTitles(), Texts{"Figure 3"});
    EXPECT_EQ(arrangement.FigureCount(), 3);
}

TEST_F(Arrangement, ChoosingTheCollectionsOwnFigureChangesNothing) {
    arrangement.ChooseForm(left, 1);
    const OrvekCollectionFigure* figure = &FigureAt(0);
    const Texts before = log;
    // Redraws are compared through the window's own counter besides the log, so drawing the figure
    // again for nothing would be noticed too.
    const int drawings = WindowOf(*figure).drawFigureCount;
    EXPECT_EQ(arrangement.ChooseForm(left, 2), "Figure 1");
    EXPECT_EQ(log, before);
    EXPECT_EQ(WindowOf(*figure).drawFigureCount, drawings);
    EXPECT_EQ(left.Figure(), figure);
}

TEST_F(Arrangement, MovingTheOnlyCollectionClosesItsFigureAfterTheOtherReceivedIt) {
    arrangement.ChooseForm(left, 1);
    arrangement.ChooseForm(right, 1);
    log.clear();
    EXPECT_EQ(arrangement.ChooseForm(left, 3), "Figure 2");
    // The emptied figure has to close last. Choice 3 means index 3 - 2 = 1 in the list as it was
    // when the choice was made; closing Figure 1 first would move Figure 2 to index 0 and leave
    // nothing at index 1.
    EXPECT_EQ(log, (Texts{"Figure 1: remove " + std::string(LeftTitle),
                          "Figure 2: add " + std::string(LeftTitle), "Figure 1: close"}));
    EXPECT_EQ(FigureTitles(), Texts{"Figure 2"});
    EXPECT_EQ(FigureAt(0).Collections(), (std::vector<OrvekCollectionData*>{&right, &left}));
}

TEST_F(Arrangement, MovingOneOfSeveralCollectionsKeepsTheFigure) {
    arrangement.ChooseForm(left, 1);
    // Choice 2 puts right beside left in Figure 1. When left moves away later, that figure still
    // has a collection to show and stays open, with one status line instead of two.
    arrangement.ChooseForm(right, 2);
    arrangement.ChooseForm(passing, 1);
    EXPECT_EQ(arrangement.ChooseForm(left, 3), "Figure 2");
    EXPECT_EQ(FigureTitles(), (Texts{"Figure 1", "Figure 2"}));
    EXPECT_EQ(FigureAt(0).Collections(), std::vector<OrvekCollectionData*>{&right});
    EXPECT_EQ(WindowOf(FigureAt(0)).statusLines.size(), 1u);
}

TEST_F(Arrangement, ANewFigureForTheOnlyCollectionOfAFigureClosesThatOneFirst) {
    arrangement.ChooseForm(left, 1);
    log.clear();
    EXPECT_EQ(arrangement.ChooseForm(left, 1), "Figure 2");
    // Here the old figure closes before the new one receives the collection, the reverse of a move
    // to an existing figure: choice 1 holds no index that closing could shift. The new figure is
    // still number 2, as the closed one used up number 1.
    EXPECT_EQ(log, (Texts{"Figure 1: remove " + std::string(LeftTitle), "Figure 1: close",
                          "Figure 2: add " + std::string(LeftTitle)}));
    EXPECT_EQ(FigureTitles(), Texts{"Figure 2"});
}

TEST_F(Arrangement, ChoicesWithoutAnItemOrACollectionInTheListChangeNothing) {
    arrangement.ChooseForm(left, 1);
    log.clear();
    EXPECT_EQ(arrangement.ChooseForm(right, 3), "Hidden");
    EXPECT_EQ(arrangement.ChooseForm(left, 99), "Figure 1");
    // The constructor puts the collection into the list, so it is taken out again by hand. Choices
    // 1 and 2 are valid with one figure open; they are refused because the collection is not
    // listed, and the refused new figure uses up no number.
    OrvekCollection stray("Stray");
    list.Remove(stray);
    EXPECT_EQ(arrangement.ChooseForm(stray, 1), "Hidden");
    EXPECT_EQ(arrangement.ChooseForm(stray, 2), "Hidden");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(arrangement.FigureCount(), 1);
}

// The settings file.

TEST_F(Arrangement, SavesTheExampleByteForByte) {
    ArrangeExample();
    ASSERT_EQ(arrangement.SaveSettings(Path("Halvo.ocs")), "");
    EXPECT_EQ(ReadFile(Path("Halvo.ocs")), Golden());
}

TEST_F(Arrangement, LoadsTheExampleBackToTheSameArrangement) {
    const std::string path = Write("Halvo.ocs", Golden());
    const Outcome outcome = arrangement.LoadSettingsFile(path);
    EXPECT_EQ(outcome.kind, Outcome::Loaded);
    EXPECT_EQ(outcome.message, "");
    ExpectExample();
    // Saving again shows that loading lost nothing of what the file holds.
    ASSERT_EQ(arrangement.SaveSettings(Path("again.ocs")), "");
    EXPECT_EQ(ReadFile(Path("again.ocs")), Golden());
}

TEST_F(Arrangement, ReadsLineFeedOnlyLineEndsAlike) {
    const Outcome outcome = arrangement.LoadSettingsFile(Write("lf.ocs", Replaced(Golden(), "\r\n", "\n")));
    EXPECT_EQ(outcome.kind, Outcome::Loaded);
    ExpectExample();
}

TEST_F(Arrangement, WritesAndReadsNumbersWithTheDecimalSeparator) {
    SetDecimalSeparator(',');
    ArrangeExample();
    ASSERT_EQ(arrangement.SaveSettings(Path("comma.ocs")), "");
    // Matching the line end as well changes the numbers only: the dot in "left.csv" is not
    // followed by a zero and a line end, so it stays.
    const std::string comma = Replaced(Golden(), ".0\r\n", ",0\r\n");
    EXPECT_EQ(ReadFile(Path("comma.ocs")), comma);
    EXPECT_EQ(arrangement.LoadSettingsFile(Path("comma.ocs")).kind, Outcome::Loaded);
    ExpectExample();

    // A file written with a decimal point loads just the same.
    const Outcome outcome = arrangement.LoadSettingsFile(Write("point.ocs", Golden()));
    EXPECT_EQ(outcome.kind, Outcome::Loaded) << outcome.message;
    ExpectExample();
}

TEST_F(Arrangement, SavingWhereNoFileCanBeMadeSaysWhy) {
    ArrangeExample();
    const std::string path = Path("missing/Halvo.ocs");
    EXPECT_EQ(arrangement.SaveSettings(path), "Error writing file " + path + ": No such file or directory");
}

TEST_F(Arrangement, AMissingFileChangesNothing) {
    ArrangeExample();
    const std::string path = Path("Halvo.ocs");
    // The example must survive, so the loader has to find out whether there is a file before it
    // discards the present figures.
    const Outcome outcome = arrangement.LoadSettingsFile(path);
    EXPECT_EQ(outcome.kind, Outcome::NotFound);
    EXPECT_EQ(outcome.message, "Settings file " + path + " not found!");
    ExpectExample();
}

TEST_F(Arrangement, AFileThatDoesNotStartWithTheFiguresLineChangesNothing) {
    ArrangeExample();
    // The first line has to equal "[Figures]" to the byte. The cases are an empty file, another
    // letter case, a blank before it, a blank after it, a UTF-8 byte order mark, and a file that
    // starts with a figure's title. The present arrangement is checked again after each of them.
    const Texts contents{"",
                         "[figures]\r\n[Collections]\r\n",
                         " [Figures]\r\n[Collections]\r\n",
                         "[Figures] \r\n[Collections]\r\n",
                         "\xEF\xBB\xBF[Figures]\r\n[Collections]\r\n",
                         "Title=Figure 1\r\n"};
    for (const std::string& content : contents) {
        const Outcome outcome = arrangement.LoadSettingsFile(Write("bad.ocs", content));
        EXPECT_EQ(outcome.kind, Outcome::InvalidFormat) << content;
        EXPECT_EQ(outcome.message, "Invalid settings format");
        ExpectExample();
    }
}

TEST_F(Arrangement, AFileThatCannotBeReadIsRefused) {
    fs::create_directory(Path("folder.ocs"));
    Outcome outcome = arrangement.LoadSettingsFile(Path("folder.ocs"));
    EXPECT_EQ(outcome.kind, Outcome::ReadError);
    EXPECT_EQ(outcome.message, "Settings file " + Path("folder.ocs") + " cannot be read: Is a directory");

    ASSERT_EQ(::mkfifo(Path("pipe.ocs").c_str(), 0600), 0); // opening it to read would wait for a writer
    outcome = arrangement.LoadSettingsFile(Path("pipe.ocs"));
    EXPECT_EQ(outcome.kind, Outcome::ReadError);
    EXPECT_EQ(outcome.message, "Settings file " + Path("pipe.ocs") + " cannot be read: not a regular file");

    const std::string big = Write("big.ocs", Golden());
    // The file still starts with valid settings and merely grows to one byte beyond the limit, so
    // its size is the only reason to refuse it.
    fs::resize_file(big, FigureArrangement::SettingsFileLimit + 1);
    outcome = arrangement.LoadSettingsFile(big);
    EXPECT_EQ(outcome.kind, Outcome::ReadError);
    EXPECT_EQ(outcome.message,
              "Settings file " + big + " cannot be read: larger than 16 MiB, not a settings file");
    EXPECT_TRUE(arrangement.FigureList().empty());
}

TEST_F(Arrangement, LoadingTwiceDiscardsTheFiguresOfTheFirstLoad) {
    const std::string path = Write("Halvo.ocs", Golden());
    ASSERT_EQ(arrangement.LoadSettingsFile(path).kind, Outcome::Loaded);
    log.clear();
    ASSERT_EQ(arrangement.LoadSettingsFile(path).kind, Outcome::Loaded);
    // The old figure closes before the new one is filled, and without a remove event, since it
    // goes as a whole and its collection is not taken out first. Both are called "Figure 1"
    // because a loaded figure takes its title from the file, not from the running count.
    EXPECT_EQ(log, (Texts{"Figure 1: close", "Figure 1: add " + std::string(LeftTitle)}));
    ExpectExample();
}

TEST_F(Arrangement, LoadingDiscardsTheUsersFiguresButNotTheirNumbers) {
    arrangement.ChooseForm(right, 1);
    arrangement.ChooseForm(passing, 1);
    ASSERT_EQ(arrangement.LoadSettingsFile(Write("Halvo.ocs", Golden())).kind, Outcome::Loaded);
    ExpectExample();
    // The user's two figures used up numbers 1 and 2. The load neither gives these numbers back
    // nor takes one for the figure it makes, so the next is 3.
    EXPECT_EQ(arrangement.ChooseForm(right, 1), "Figure 3");
}

// The last three lists name left, right and passing in that order. Colour 255 and an empty CSV
// name are what a collection starts with, so they show that no entry changed it.
struct LoadCase {
    std::string name;
    std::string content;
    Texts figures;  // FigureList's titles after the load
    Texts forms;    // the Form texts of the left, right and passing collections
    Texts colors;   // their colours
    Texts csvFiles; // their CSV files
};

class Loading : public Arrangement, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loading, AssignsTheCollectionsTheFileNames) {
    const LoadCase& c = GetParam();
    const Outcome outcome = arrangement.LoadSettingsFile(Write("case.ocs", c.content));
    EXPECT_EQ(outcome.kind, Outcome::Loaded) << outcome.message;
    EXPECT_EQ(FigureTitles(), c.figures);
    EXPECT_EQ(Forms(), c.forms);
    EXPECT_EQ(
        (Texts{std::to_string(left.Color()), std::to_string(right.Color()), std::to_string(passing.Color())}),
        c.colors);
    EXPECT_EQ((Texts{left.CSVFile(), right.CSVFile(), passing.CSVFile()}), c.csvFiles);
}

// A collection's entry is four lines taken by position: title, figure, colour, CSV file. The value
// is the text behind "=", or the whole line if there is none, trimmed of blanks; so "=12" gives
// colour 12 and "CSV" a file named CSV. An unknown collection title skips the rest of its entry
// unconverted, so "Color=oops" is no error there. A figure's own title keeps its blanks while the
// entry's figure name loses them, so "  Figure 1" is never found. An unknown figure leaves the
// collection where it was, but its colour and CSV name still apply.
INSTANTIATE_TEST_SUITE_P(
    Cases, Loading,
    ::testing::Values(
        LoadCase{
            "UnknownCollectionSkipsItsFourLines",
            SettingsText({"Figure 1"}, {"Title=Nobody", "Figure=Figure 1", "Color=oops", "CSV=x",
                                        "Title=Passing time", "Figure=Figure 1", "Color=65280", "CSV=p.csv"}),
            {"Figure 1"},
            {"Hidden", "Hidden", "Figure 1"},
            {"255", "255", "65280"},
            {"", "", "p.csv"}},
        LoadCase{"ValuesAreTrimmed",
                 SettingsText({"Figure 1"}, {"Title=  Passing time ", "Figure= Figure 1\t",
                                             "Color= -16777216 ", "CSV= p.csv "}),
                 {"Figure 1"},
                 {"Hidden", "Hidden", "Figure 1"},
                 {"255", "255", "-16777216"},
                 {"", "", "p.csv"}},
        LoadCase{"KeysAreNotChecked",
                 SettingsText({"Figure 1"}, {"Passing time", "X=Figure 1", "=12", "CSV"}),
                 {"Figure 1"},
                 {"Hidden", "Hidden", "Figure 1"},
                 {"255", "255", "12"},
                 {"", "", "CSV"}},
        LoadCase{"TitlesWithLeadingBlanksAreNeverMatched",
                 SettingsText({"  Figure 1"}, {"Title=Passing time", "Figure=  Figure 1", "Color=1", "CSV="}),
                 {"  Figure 1"},
                 {"Hidden", "Hidden", "Hidden"},
                 {"255", "255", "1"},
                 {"", "", ""}},
        LoadCase{"CaseMattersInTitles",
                 SettingsText({"Figure 1"}, {"Title=passing time", "Figure=Figure 1", "Color=1", "CSV=",
                                             "Title=Passing time", "Figure=figure 1", "Color=2", "CSV="}),
                 {"Figure 1"},
                 {"Hidden", "Hidden", "Hidden"},
                 {"255", "255", "2"},
                 {"", "", ""}},
        LoadCase{"ACollectionAssignedTwiceEndsInTheSecondFigure",
                 SettingsText({"A", "B"}, {"Title=Passing time", "Figure=A", "Color=1",
                                           "CSV=", "Title=Passing time", "Figure=B", "Color=2", "CSV="}),
                 {"A", "B"},
                 {"Hidden", "Hidden", "B"},
                 {"255", "255", "2"},
                 {"", "", ""}},
        LoadCase{"ASecondEntryWithoutAFigureLeavesTheFirst",
                 SettingsText({"A"}, {"Title=Passing time", "Figure=A", "Color=1",
                                      "CSV=", "Title=Passing time", "Figure=", "Color=2", "CSV=p"}),
                 {"A"},
                 {"Hidden", "Hidden", "A"},
                 {"255", "255", "2"},
                 {"", "", "p"}},
        LoadCase{"EqualFigureTitlesGiveTheFirst",
                 SettingsText({"A", "A"}, {"Title=Passing time", "Figure=A", "Color=1", "CSV="}),
                 {"A", "A"},
                 {"Hidden", "Hidden", "A"},
                 {"255", "255", "1"},
                 {"", "", ""}},
        LoadCase{"AGroupCutAfterItsColour",
                 SettingsText({}, {"Title=Passing time", "Figure=", "Color=7"}),
                 {},
                 {"Hidden", "Hidden", "Hidden"},
                 {"255", "255", "7"},
                 {"", "", ""}},
        LoadCase{"AFileWithoutAFinalLineEnd",
                 "[Figures]\n[Collections]\nTitle=Passing time\nFigure=\nColor=9\nCSV=p.csv",
                 {},
                 {"Hidden", "Hidden", "Hidden"},
                 {"255", "255", "9"},
                 {"", "", "p.csv"}}),
    [](const auto& info) { return info.param.name; });

// A plain test on the parameterized fixture: GetParam has no value here and must not be called, so
// the content is written out again.
TEST_F(Loading, ACollectionAssignedTwiceLeavesTheFirstFigureEmptyButOpen) {
    ASSERT_EQ(arrangement
                  .LoadSettingsFile(
                      Write("twice.ocs", SettingsText({"A", "B"}, {"Title=Passing time", "Figure=A",
                                                                   "Color=1", "CSV=", "Title=Passing time",
                                                                   "Figure=B", "Color=2", "CSV="})))
                  .kind,
              Outcome::Loaded);
    // Loading keeps a figure that lost its only collection, whereas ChooseForm would close it. The
    // status line still has to leave the window with the collection.
    EXPECT_TRUE(FigureAt(0).Collections().empty());
    EXPECT_TRUE(WindowOf(FigureAt(0)).statusLines.empty());
    EXPECT_EQ(FigureAt(1).Collections(), std::vector<OrvekCollectionData*>{&passing});
}

TEST_F(Arrangement, TwoCollectionsWithOneTitleGetTheEntriesInTheFirst) {
    OrvekCollection second(PassingTitle);
    const std::string path =
        Write("dup.ocs", SettingsText({"A", "B"}, {"Title=Passing time", "Figure=A", "Color=1", "CSV=a",
                                                   "Title=Passing time", "Figure=B", "Color=2", "CSV=b"}));
    ASSERT_EQ(arrangement.LoadSettingsFile(path).kind, Outcome::Loaded);
    // The title search finds the collection created first, so both entries go to passing and the
    // later one replaces figure, colour and CSV name of the earlier: B, 2 and b instead of A, 1
    // and a. The second collection keeps its initial values.
    EXPECT_EQ(FigureArrangement::FormText(passing), "B");
    EXPECT_EQ(passing.Color(), 2);
    EXPECT_EQ(passing.CSVFile(), "b");
    EXPECT_EQ(FigureArrangement::FormText(second), "Hidden");
    EXPECT_EQ(second.Color(), ColorRed);
    EXPECT_EQ(second.CSVFile(), "");
}

struct BrokenCase {
    std::string name;
    std::string content;
    std::string error; // after "Settings file <name>: "
    Texts figures;
    Texts forms;
};

class Broken : public Arrangement, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(Broken, StopsAtTheLineThatDoesNotConvertAndKeepsWhatCameBefore) {
    const BrokenCase& c = GetParam();
    const std::string path = Write("broken.ocs", c.content);
    const Outcome outcome = arrangement.LoadSettingsFile(path);
    EXPECT_EQ(outcome.kind, Outcome::ConversionError);
    EXPECT_EQ(outcome.message, "Settings file " + path + ": " + c.error);
    EXPECT_EQ(FigureTitles(), c.figures);
    EXPECT_EQ(Forms(), c.forms);
}

// Lines count from 1, as in the error messages. The list comes in as a copy, so each case changes
// one line of a fresh text, and a number past the end throws.
Texts WithLine(Texts lines, std::size_t number, const std::string& text) {
    lines.at(number - 1) = text;
    return lines;
}

Texts GoldenLines() {
    return {"[Figures]",
            "Title=Figure 1",
            "Top=238",
            "Left=299",
            "Height=314",
            "Width=484",
            "Type=Graph",
            "MinX=0.0",
            "MinY=0.0",
            "MaxX=1000.0",
            "MaxY=100.0",
            "Range=200.0",
            "Classes=20",
            "ClassWidth=10.0",
            "HistogramView=0",
            "[Collections]",
            "Title=" + std::string(LeftTitle),
            "Figure=Figure 1",
            "Color=255",
            "CSV=left.csv"};
}

const Texts NoneShown{"Hidden", "Hidden", "Hidden"};

INSTANTIATE_TEST_SUITE_P(
    Cases, Broken,
    ::testing::Values(
        // The empty text read past the end starts a figure block of its own.
        BrokenCase{"NoCollectionsSection",
                   SettingsText({"Figure 1"}, {}, false),
                   "Line 17: \"\" is not a valid integer",
                   {"Figure 1", ""},
                   NoneShown},
        BrokenCase{
            "OnlyTheFiguresLine", "[Figures]\r\n", "Line 3: \"\" is not a valid integer", {""}, NoneShown},
        BrokenCase{"EndInsideAFigureBlock",
                   Lines({"[Figures]", "Title=Figure 1", "Top=1", "Left=2", "Height=3", "Width=4", "Type=Bar",
                          "MinX=0.0"}),
                   "Line 9: \"\" is not a valid number",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"BadNumberInTheSecondFigure",
                   Replaced(SettingsText({"Figure 1", "Figure 2"}, {}),
                            "MinY=0.0\r\nMaxX=1000.0\r\nMaxY=100.0\r\n"
                            "Range=200.0\r\nClasses=20\r\nClassWidth="
                            "10.0\r\nHistogramView=0\r\n[",
                            "MinY=abc\r\n["),
                   "Line 23: \"abc\" is not a valid number",
                   {"Figure 1", "Figure 2"},
                   NoneShown},
        BrokenCase{"FractionForAnInteger",
                   Lines(WithLine(GoldenLines(), 3, "Top=12.5")),
                   "Line 3: \"12.5\" is not a valid integer",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"IntegerBeyond32Bits",
                   Lines(WithLine(GoldenLines(), 5, "Height=2147483648")),
                   "Line 5: \"2147483648\" is not a valid integer",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"NumberBeyondDouble",
                   Lines(WithLine(GoldenLines(), 10, "MaxX=1e999")),
                   "Line 10: \"1e999\" is not a valid number",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"NotANumber",
                   Lines(WithLine(GoldenLines(), 11, "MaxY=nan")),
                   "Line 11: \"nan\" is not a valid number",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"NegativeClasses",
                   Lines(WithLine(GoldenLines(), 13, "Classes=-1")),
                   "Line 13: -1 is not a number of classes from 0 to 10000",
                   {"Figure 1"},
                   NoneShown},
        BrokenCase{"UnknownHistogramView",
                   Lines(WithLine(GoldenLines(), 15, "HistogramView=3")),
                   "Line 15: 3 is not a histogram view (0, 1 or 2)",
                   {"Figure 1"},
                   NoneShown},
        // The figure was assigned before the colour failed: it stays.
        BrokenCase{"BadColour",
                   Lines(WithLine(GoldenLines(), 19, "Color=red")),
                   "Line 19: \"red\" is not a valid integer",
                   {"Figure 1"},
                   {"Figure 1", "Hidden", "Hidden"}},
        BrokenCase{"MoreFiguresThanWindowsAreOpened",
                   SettingsText(Texts(FigureArrangement::FigureLimit + 1, "F"), {}),
                   "Line " + std::to_string(2 + 14 * FigureArrangement::FigureLimit) + ": more than " +
                       std::to_string(FigureArrangement::FigureLimit) + " figures",
                   Texts(FigureArrangement::FigureLimit, "F"), NoneShown},
        // The recording windows take any size; the desktop's keep to the screen.
        BrokenCase{"FiguresLargerThanTheBoundInAll",
                   Replaced(Replaced(SettingsText({"A", "B"}, {}), "Height=314", "Height=8192"), "Width=484",
                            "Width=4097"),
                   "Line 16: the figures cover more than 67108864 pixels in all",
                   {"A"},
                   NoneShown},
        // A settings file is not told the machine's separator: one mark reads, two do not.
        BrokenCase{"TwoDecimalSeparators",
                   Lines(WithLine(GoldenLines(), 10, "MaxX=1.000,5")),
                   "Line 10: \"1.000,5\" is not a valid number",
                   {"Figure 1"},
                   NoneShown},
        // A file that came with a model folder names CSV files in the working folder only.
        BrokenCase{"CsvFileInTheFolderAbove",
                   Lines(WithLine(GoldenLines(), 20, "CSV=../left.csv")),
                   "Line 20: \"../left.csv\" is not a plain file name in the working folder",
                   {"Figure 1"},
                   {"Figure 1", "Hidden", "Hidden"}},
        BrokenCase{"CsvFileAnywhere",
                   Lines(WithLine(GoldenLines(), 20, "CSV= /home/user/precious ")),
                   "Line 20: \"/home/user/precious\" is not a plain file name in the working folder",
                   {"Figure 1"},
                   {"Figure 1", "Hidden", "Hidden"}},
        BrokenCase{"CsvFileInASubfolder",
                   Lines(WithLine(GoldenLines(), 20, "CSV=out\\left.csv")),
                   "Line 20: \"out\\left.csv\" is not a plain file name in the working folder",
                   {"Figure 1"},
                   {"Figure 1", "Hidden", "Hidden"}},
        BrokenCase{"HiddenCsvFile",
                   Lines(WithLine(GoldenLines(), 20, "CSV=.profile")),
                   "Line 20: \".profile\" is not a plain file name in the working folder",
                   {"Figure 1"},
                   {"Figure 1", "Hidden", "Hidden"}},
        BrokenCase{"GroupCutAfterItsTitle",
                   Lines({"[Figures]", "[Collections]", "Title=Passing time"}),
                   "Line 5: \"\" is not a valid integer",
                   {},
                   NoneShown}),
    [](const auto& info) { return info.param.name; });

// A file saved where the decimal separator is '.' loads where it is ',' and the other way
// round: numbers such as "0.0" cannot be read two ways.
TEST_F(Arrangement, NumbersReadWithEitherDecimalSeparator) {
    for (const char separator : {'.', ','})
        for (const std::string text : {"1000.5", "1000,5", "-0,5"}) {
            SCOPED_TRACE(std::string("separator ") + separator + ", " + text);
            SetDecimalSeparator(separator);
            // The text is passed directly, so "sep.ocs" is a name for messages and no such file is
            // made. Each of the six loads discards the figure of the load before, so the figure at
            // index 0 holds the number just read.
            const Outcome outcome =
                arrangement.LoadSettingsText(Lines(WithLine(GoldenLines(), 10, "MaxX=" + text)), "sep.ocs");
            ASSERT_EQ(outcome.kind, Outcome::Loaded) << outcome.message;
            EXPECT_EQ(FigureAt(0).MaxX, text[0] == '-' ? -0.5 : 1000.5);
        }
    SetDecimalSeparator('.');
}

// Inputs that once broke, or could break, the loader: whatever a file holds, figures and
// collections keep naming each other, and what the arrangement then saves loads again with
// the same figures.
struct HostileCase {
    std::string name;
    std::string content;
};

class Hostile : public Arrangement, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(Hostile, KeepsTheLinksAndSavesAFileThatLoadsAgain) {
    // A second collection with the same title makes the title search ambiguous while the links are
    // checked.
    OrvekCollection second(PassingTitle);
    for (OrvekCollection* collection : {&left, &right, &passing, &second})
        for (double y : {-1.7E308, -3.0, 0.0, 7.5, 1E9, 1.7E308})
            collection->Collect(y, y);
    // The outcome is not checked, because some contents load and others stop at an error. The
    // checks below have to hold for whatever is left in either case.
    arrangement.LoadSettingsText(GetParam().content, "hostile.ocs");
    ASSERT_EQ(arrangement.Inconsistency(), "");
    ASSERT_EQ(arrangement.SaveSettings(Path("saved.ocs")), "");
    const std::string saved = ReadFile(Path("saved.ocs"));
    // The arrangement's own output must load without an error, even if it came from a text that
    // did not.
    const Outcome again = arrangement.LoadSettingsFile(Path("saved.ocs"));
    EXPECT_EQ(again.kind, Outcome::Loaded) << again.message;
    EXPECT_EQ(arrangement.Inconsistency(), "");
    ASSERT_EQ(arrangement.SaveSettings(Path("again.ocs")), "");
    // Only the part before the section is compared, as the collections' part may change. Two
    // collections share a title here, and entries under it all go to the first of them, so that
    // one can end up with the colour of the other.
    const auto figuresPart = [](const std::string& text) {
        return text.substr(0, text.find("[Collections]"));
    };
    EXPECT_EQ(figuresPart(ReadFile(Path("again.ocs"))), figuresPart(saved));
}

// The first case needs the s suffix: without it the text would end at its first NUL byte and the
// rest would never reach the loader. Sizes are chosen around the bound of 67108864 pixels. At 8192
// by 4096 a figure covers 33554432, so two reach the bound exactly, and the third has its window
// sized before "MinX=x" stops its block. At 8192 by 4097 two figures are already too many. What is
// left must stay within the loader's own limits, or the file saved from it would be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    ::testing::Values(
        HostileCase{"NulBytesAndLoneCarriageReturns",
                    ("[Figures]\r\nTitle=a\0b\r\r\n1\r\n2\r\n3\r\n4\r\nBar\r\n0\r\n0\r\n0\r\n0\r\n0\r\n3\r\n"
                     "1\r\n0\r\n[Collections]\r\nTitle=Passing time\r\nFigure=a\0b\r\nColor=1\r\nCSV=\0"s)},
        HostileCase{"AFigureTitledLikeTheSection",
                    SettingsText({"[Collections]", "[Figures]"},
                                 {"Title=Passing time", "Figure=[Collections]", "Color=1", "CSV="})},
        HostileCase{"ExtremeAxesInAHistogram", Lines({"[Figures]",
                                                      "Title=H",
                                                      "Top=-2147483648",
                                                      "Left=2147483647",
                                                      "Height=0",
                                                      "Width=-1",
                                                      "Type=Histogram",
                                                      "MinX=-1.7E308",
                                                      "MinY=-1.7E308",
                                                      "MaxX=1.7E308",
                                                      "MaxY=-0.0",
                                                      "Range=4.9E-324",
                                                      "Classes=10000",
                                                      "ClassWidth=1.7E308",
                                                      "HistogramView=2",
                                                      "[Collections]",
                                                      "Title=Passing time",
                                                      "Figure=H",
                                                      "Color=-2147483648",
                                                      "CSV=",
                                                      "Title=Waitingtime ships arriving left",
                                                      "Figure=H",
                                                      "Color=0",
                                                      "CSV="})},
        HostileCase{"OneCollectionThroughEveryFigure",
                    SettingsText({"A", "B", "C"},
                                 {"Title=Passing time", "Figure=A", "Color=1", "CSV=", "Title=Passing time",
                                  "Figure=B", "Color=1", "CSV=", "Title=Passing time", "Figure=C", "Color=1",
                                  "CSV=", "Title=Passing time", "Figure=A", "Color=1", "CSV="})},
        HostileCase{"FiguresBeyondThePixelBound",
                    Replaced(Replaced(SettingsText({"A", "B", "C"}, {"Title=Passing time", "Figure=C"}),
                                      "Height=314", "Height=8192"),
                             "Width=484", "Width=4097")},
        // The third figure's window is sized before its block fails.
        HostileCase{
            "AFigureReadInPartBeyondThePixelBound",
            Replaced(Replaced(Replaced(SettingsText({"A", "B", "C"}, {}), "Height=314", "Height=8192"),
                              "Width=484", "Width=4096"),
                     "Title=C\r\nTop=238\r\nLeft=299\r\nHeight=8192\r\nWidth=4096\r\nType=None\r\nMinX=0.0",
                     "Title=C\r\nTop=238\r\nLeft=299\r\nHeight=8192\r\nWidth=4096\r\nType=None\r\nMinX=x")},
        HostileCase{"AnOverlongTitleLine", "[Figures]\r\nTitle=" + std::string(10000, 'x') + "\r\n"},
        HostileCase{"StopsInsideTheCollections",
                    SettingsText({"A"}, {"Title=Passing time", "Figure=A", "Color=1e3", "CSV="})}),
    [](const auto& info) { return info.param.name; });

// Closing for good.

TEST_F(Arrangement, ClosingWritesEveryCSVFileAndReleasesEverything) {
    ArrangeExample();
    // This replaces the example's relative name, so that the file is written to the test's folder
    // and not to the working folder.
    left.SetCSVFile(Path("left.csv"));
    // The name has no extension; the file appears as "passing.csv".
    passing.SetCSVFile(Path("passing"));
    left.Collect(12.5, 3);
    passing.Collect(20, 4);
    EXPECT_EQ(arrangement.WriteCSVFilesAndRelease(), "");
    // The collections leave the list although the objects live on as members of the fixture. The
    // right one has no CSV name, so it is released without a file.
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(arrangement.FigureList().empty());
    EXPECT_EQ(left.Figure(), nullptr);
    EXPECT_EQ(ReadFile(Path("left.csv")), "X," + std::string(LeftTitle) + "\r\n12.5,3.0\r\n");
    EXPECT_EQ(ReadFile(Path("passing.csv")), "X,Passing time\r\n20.0,4.0\r\n");
    EXPECT_EQ(log.back(), "Figure 1: close");
}

TEST_F(Arrangement, ClosingStopsAtAFileThatCannotBeWritten) {
    arrangement.ChooseForm(left, 1);
    arrangement.ChooseForm(right, 2);
    left.SetCSVFile(Path("left.csv"));
    right.SetCSVFile(Path("missing/right.csv"));
    passing.SetCSVFile(Path("passing.csv"));
    // The collections are handled one at a time in list order, each written and then released
    // before the next. The left one is done, so it has neither a row nor a figure; right fails and
    // keeps its place in Figure 1; passing is never reached, so it has no file.
    EXPECT_EQ(arrangement.WriteCSVFilesAndRelease(),
              "Error writing file " + Path("missing/right.csv") + ": No such file or directory");
    EXPECT_TRUE(fs::exists(Path("left.csv")));
    EXPECT_FALSE(fs::exists(Path("passing.csv")));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(&list[0], &right);
    EXPECT_EQ(&list[1], &passing);
    EXPECT_EQ(left.GridRow(), 0);
    EXPECT_EQ(left.Figure(), nullptr);
    EXPECT_EQ(FigureArrangement::FormText(right), "Figure 1");
    EXPECT_EQ(FigureTitles(), Texts{"Figure 1"});

    // With a name that can be written, a second call carries on with right and passing. The left
    // one is no longer in the list, so it is not written again.
    right.SetCSVFile(Path("right.csv"));
    EXPECT_EQ(arrangement.WriteCSVFilesAndRelease(), "");
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(fs::exists(Path("passing.csv")));
}

TEST_F(Arrangement, DestroyingTheArrangementHidesTheCollections) {
    // A second arrangement over the same registry can be destroyed within the test, while the
    // collections and the fixture's own arrangement live on.
    auto own = std::make_unique<FigureArrangement>(list, RecordingWindows());
    own->ChooseForm(left, 1);
    own->ChooseForm(right, 2);
    own.reset();
    EXPECT_EQ(Forms(), NoneShown);
    // The figure is gone by now. If the collection still pointed to it, collecting a value would
    // reach a destroyed object.
    left.Collect(1, 1); // draws nowhere
}

} // namespace
} // namespace orvek::testing
