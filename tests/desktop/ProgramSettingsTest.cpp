// The ship lock program with its collections: the settings file read at start-up from the
// working folder (missing, good, or with a value it must not hold), and every collection's
// CSV file written when the main window closes or a stop signal ends the program, however
// the run stood then; none when no run started.

#include <orvek/collections/DrawnObservations.h>
#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include "collections/FigureArrangement.h"
#include "collections/OrvekCollectionFigure.h"
#include "figures/GraphicsForm.h"
#include "model/HalvoUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;

// Each case runs in a fresh, empty working folder.
class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        home_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("orvek-program-" + std::to_string(getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(folder_);
    }
    static void Write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::vector<std::string> Lines(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Runs halvo as the user starts it; `play` is called from the message loop until the
    // main window has closed. Message boxes are answered with OK and their texts kept.
    int Run(const std::function<void()>& play) {
        DesktopModel model{parts.StartUp, parts.ShutDown, "", "Halvo.ocs"};
        model.StartUp = [this, play] {
            parts.StartUp();
            // Made once the application is: the settings file's boxes come after this.
            auto* boxes = new QTimer(MainForm());
            QObject::connect(boxes, &QTimer::timeout, [this] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible()) return;
                messages.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            });
            boxes->start(5);
            // The first tick comes from the message loop: what it sees was made before.
            auto* poll = new QTimer(MainForm());
            QObject::connect(poll, &QTimer::timeout, [this, play] {
                // The user acts once the start-up's message box is answered.
                if (QApplication::activeModalWidget() != nullptr) return;
                if (atLoopStart.empty()) atLoopStart = Snapshot();
                play();
            });
            poll->start(0);
        };
        char name[] = "halvo";
        char* argv[] = {name, nullptr};
        return RunDesktopProgram(1, argv, model);
    }

    // The collections window's rows and the open figure windows, as the user sees them.
    static std::string Snapshot() {
        std::ostringstream out;
        TGraphicsForm* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* graphics = qobject_cast<TGraphicsForm*>(w)) window = graphics;
        if (window == nullptr) return "no collections window";
        out << (window->isMinimized() ? "minimised" : "shown") << ";";
        for (int row = 1; row < window->RowCount() - 1; ++row)
            out << " " << window->Cell(row, 0).toStdString() << "=" << window->Cell(row, 1).toStdString();
        out << "; figures:";
        for (const auto& figure : window->Arrangement().FigureList())
            out << " " << figure->Title << "/" << OrvekCollectionFigure::ViewTypeToString(figure->ViewType);
        return out.str();
    }

    fs::path home_, folder_;
    std::string atLoopStart;
    std::vector<std::string> messages;
    halvo::HalvoParts parts = halvo::MakeHalvoParts();
};

const char* const ExampleSettings = "[Figures]\r\nTitle=Figure 1\r\nTop=238\r\nLeft=299\r\nHeight=314\r\n"
                                    "Width=484\r\nType=Graph\r\nMinX=0.0\r\nMinY=0.0\r\nMaxX=1000.0\r\n"
                                    "MaxY=100.0\r\nRange=200.0\r\nClasses=20\r\nClassWidth=10.0\r\n"
                                    "HistogramView=0\r\n[Collections]\r\n"
                                    "Title=Waitingtime ships arriving left\r\nFigure=Figure 1\r\nColor=255\r\n"
                                    "CSV=left.csv\r\nTitle=Waitingtime ships arriving right\r\nFigure=\r\n"
                                    "Color=255\r\nCSV=\r\nTitle=Passing time\r\nFigure=\r\nColor=255\r\nCSV=\r\n";

void CloseMainWindow() {
    MainForm()->close();
}

TEST_F(ProgramSettingsTest, WithoutASettingsFileItWarnsOnceAndShowsEveryCollectionHidden) {
    EXPECT_EQ(Run(CloseMainWindow), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Settings file Halvo.ocs not found!"});
    EXPECT_EQ(atLoopStart, "minimised; Waitingtime ships arriving left=Hidden Waitingtime ships arriving "
                          "right=Hidden Passing time=Hidden; figures:");
}

TEST_F(ProgramSettingsTest, TheExampleSettingsFileOpensItsFigureBeforeTheMessageLoop) {
    Write("Halvo.ocs", ExampleSettings);
    EXPECT_EQ(Run(CloseMainWindow), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(atLoopStart, "minimised; Waitingtime ships arriving left=Figure 1 Waitingtime ships arriving "
                          "right=Hidden Passing time=Hidden; figures: Figure 1/Graph");
    EXPECT_FALSE(fs::exists("left.csv")); // closed before any run: no CSV file
}

// A value the settings file must not hold ends the start-up with a message naming its line,
// and nothing is written.
struct BadValueCase {
    const char* name;
    const char* line;    // in place of the example's line of the same key
    const char* message; // after "Settings file Halvo.ocs: "
};

void PrintTo(const BadValueCase& c, std::ostream* out) {
    *out << c.name;
}

class BadValueTest : public ProgramSettingsTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueTest, EndsTheStartUpWithItsMessageAndWritesNothing) {
    const BadValueCase& c = GetParam();
    std::string bad = ExampleSettings;
    const std::string key = std::string(c.line).substr(0, std::string(c.line).find('=') + 1);
    const std::size_t at = bad.find("\n" + key) + 1;
    bad.replace(at, bad.find('\r', at) - at, c.line);
    fs::create_directories("model");
    Write("precious", "precious\n");
    fs::current_path("model");
    Write("Halvo.ocs", bad);
    bool loopRan = false;
    EXPECT_EQ(Run([&] { loopRan = true; }), 1);
    EXPECT_FALSE(loopRan); // the program ended without showing its main window
    EXPECT_EQ(messages, std::vector<std::string>{std::string("Settings file Halvo.ocs: ") + c.message});
    fs::current_path(folder_);
    EXPECT_EQ(Lines("precious"), std::vector<std::string>{"precious"});
    EXPECT_EQ(std::distance(fs::directory_iterator("model"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadValueTest,
    ::testing::Values(BadValueCase{"NotANumber", "MaxY=lots", "Line 11: \"lots\" is not a valid number"},
                      BadValueCase{"CsvFileInTheFolderAbove", "CSV=../precious",
                                   "Line 20: \"../precious\" is not a plain file name in the working folder"},
                      BadValueCase{
                          "CsvFileAnywhere", "CSV=/tmp/precious",
                          "Line 20: \"/tmp/precious\" is not a plain file name in the working folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// However the main window is closed (or a stop signal ends the program), the CSV files are
// written once the run is over, with every observation made up to the clock at which it
// ended; without a run the files of an earlier one stay as they were.
struct ClosingCase {
    const char* name;
    TRunState stateAtClose;
    int signal = 0; // sent instead of closing the window
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
    *out << c.name;
}

class CsvOnClosingTest : public ProgramSettingsTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(CsvOnClosingTest, EveryCsvFileIsWrittenWhenTheProgramEnds) {
    // The right side's file gets ".csv" added; the passing times keep their own extension.
    std::string settings = ExampleSettings;
    const std::string rightGroupEnd = "CSV=\r\nTitle=Passing";
    settings.replace(settings.find(rightGroupEnd), rightGroupEnd.size(), "CSV=right\r\nTitle=Passing");
    settings.replace(settings.rfind("CSV=\r\n"), 6, "CSV=passing.txt\r\n");
    Write("Halvo.ocs", settings);
    const char* const earlier = "X,an earlier run\r\n1.0,2.0\r\n";
    for (const char* name : {"left.csv", "right.csv", "passing.txt"})
        Write(name, earlier);
    const TRunState wanted = GetParam().stateAtClose;
    const int signal = GetParam().signal;
    double closedAt = -1;
    EXPECT_EQ(Run([&] {
                  TOrvekForm* form = MainForm();
                  if (form == nullptr || closedAt >= 0) return;
                  if (wanted == rsIdle) {
                      closedAt = 0;
                      form->close();
                  } else if (GetRunState() == rsIdle) {
                      form->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
                  } else if (Now() >= 2000) {
                      if (wanted == rsInterrupted && GetRunState() != rsInterrupted) {
                          form->GoInterruptSimulation();
                          return;
                      }
                      closedAt = Now();
                      if (signal != 0)
                          ::kill(::getpid(), signal);
                      else
                          form->close();
                  }
              }),
              signal != 0 ? 128 + signal : 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const auto left = Lines("left.csv");
    const auto right = Lines("right.csv");
    const auto passing = Lines("passing.txt");
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    ASSERT_FALSE(passing.empty());
    if (wanted == rsIdle) {
        const std::vector<std::string> unchanged{"X,an earlier run\r", "1.0,2.0\r"};
        EXPECT_EQ(left, unchanged);
        EXPECT_EQ(right, unchanged);
        EXPECT_EQ(passing, unchanged);
    } else {
        EXPECT_EQ(left[0], "X,Waitingtime ships arriving left\r");
        EXPECT_EQ(right[0], "X,Waitingtime ships arriving right\r");
        EXPECT_EQ(passing[0], "X,Passing time\r");
        // About one ship per 20 time units passes; every one of them is in the file.
        EXPECT_GT(passing.size(), 50u);
        EXPECT_EQ(passing[1], "14.0,14.0\r"); // the first ship, as the model's first five ships go
    }
}

// A long run in the window keeps of its observations only what the figure draws, however
// many it makes, and still writes every one of them to the CSV file as it comes.
TEST_F(ProgramSettingsTest, ALongRunKeepsItsMemoryFlatAndItsCsvFileWhole) {
    Write("Halvo.ocs", ExampleSettings); // the left waiting times in a live graph and left.csv
    const std::size_t enough = DrawnObservations::Budget * 3 / 2;
    std::int64_t count = -1;
    std::size_t kept = 0;
    EXPECT_EQ(Run([&] {
                  TOrvekForm* form = MainForm();
                  if (form == nullptr || count >= 0) return;
                  if (GetRunState() == rsIdle) {
                      form->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
                      return;
                  }
                  const OrvekCollection& left = parts.Model().Collection(halvo::WaitingLeft);
                  if (left.Count() < static_cast<std::int64_t>(enough)) return;
                  count = left.Count();
                  kept = left.Observations().size();
                  form->close();
              }),
              0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_GT(count, 0);
    EXPECT_LE(kept, DrawnObservations::Budget + 1);
    const auto lines = Lines("left.csv");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "X,Waitingtime ships arriving left\r");
    EXPECT_GE(lines.size(), static_cast<std::size_t>(count) + 1); // the run went on a little
}

INSTANTIATE_TEST_SUITE_P(States, CsvOnClosingTest,
                         ::testing::Values(ClosingCase{"BeforeTheRun", rsIdle},
                                           ClosingCase{"WhileRunning", rsRunning},
                                           ClosingCase{"WhileInterrupted", rsInterrupted},
                                           ClosingCase{"BySigterm", rsRunning, SIGTERM},
                                           ClosingCase{"BySigintWhileInterrupted", rsInterrupted, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvek::testing
