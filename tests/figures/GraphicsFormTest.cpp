// The collections window as the user drives it: one row per collection and the empty last
// row, the Form choices (hide, new figure, move, with the figures made and destroyed), the
// colour and CSV cells, saving and loading settings through the buttons, and the closing
// that writes the CSV files only when no run is in progress.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Kernel.h>
#include "collections/OrvekCollectionFigure.h"
#include "figures/CollectionForm.h"
#include "figures/GraphicsForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;

// Builds three collections, then a collections window over the list they join, with helpers that
// work it by clicks and keys. Click and ChooseForm act on the window, while FormColumn and Figures
// turn its cells and its figure arrangement into short strings that a test compares at once. Each
// test gets a fresh fixture, so figure numbers start at 1 again. The collections are made before
// the window and destroyed before it.
class GraphicsFormTest : public ::testing::Test {
protected:
    GraphicsFormTest() {
        for (const char* title :
             {"Waitingtime ships arriving left", "Waitingtime ships arriving right", "Passing time"})
            collections.push_back(std::make_unique<OrvekCollection>(title));
        window = std::make_unique<TGraphicsForm>(list, FigureWindows());
        window->show();
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("orvek-graphics-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    ~GraphicsFormTest() override {
        // The model's collections go first, as at the program's end.
        collections.clear();
        window.reset();
        fs::remove_all(folder);
    }

    // A click on a cell as the user makes it (grid rows count the header row).
    void Click(int row, int column) {
        // The row passed in counts the header as 0, but the grid's model starts at the first
        // collection: row 1 here is model row 0. visualRect answers in viewport coordinates, so
        // the click goes to the viewport and not to the grid.
        QTableWidget* grid = window->CollectionsGrid();
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Opens the Form cell of `row`, opens its list and picks item `item` with the keyboard.
    void ChooseForm(int row, int item) {
        // Item 0 is Hidden, 1 is New Figure, and from 2 on come the existing figures in order. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        Click(row, TGraphicsForm::FormColumn);
        QComboBox* combo = window->SelectionCombo();
        ASSERT_TRUE(combo->isVisible());
        QTest::keyClick(combo, Qt::Key_F4); // opens the list
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        list->setCurrentIndex(combo->model()->index(item, 0));
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(combo->isVisible());
    }
    // Joins the Form cells of the collections with bars, leaving out header row 0 and the empty
    // last row: with a RowCount of 5 it reads rows 1 to 3.
    std::string FormColumn() const {
        std::string text;
        for (int row = 1; row < window->RowCount() - 1; ++row)
            text += (row > 1 ? "|" : "") + window->Cell(row, TGraphicsForm::FormColumn).toStdString();
        return text;
    }
    // Writes each figure as its title and the places of its collections in the list, counted from
    // 1 and in the order the figure holds them: "Figure 2:231" is Figure 2 with the second, third
    // and first collection. The cast holds because the figures here are given nothing but
    // OrvekCollection objects.
    std::string Figures() const {
        std::string text;
        for (const auto& figure : window->Arrangement().FigureList()) {
            text += (text.empty() ? "" : " ") + figure->Title + ":";
            for (OrvekCollectionData* c : figure->Collections())
                text += std::to_string(list.IndexOf(*static_cast<OrvekCollection*>(c)) + 1);
        }
        return text;
    }

    Kernel kernel;
    // Declared ahead of the collections and the window, so it is built before them and outlives
    // both; the collections enter it without being handed it.
    CollectionRegistry list;
    std::vector<std::unique_ptr<OrvekCollection>> collections;
    std::unique_ptr<TGraphicsForm> window;
    fs::path folder;
};

TEST_F(GraphicsFormTest, ShowsARowPerCollectionAndAnEmptyLastRowThatFollowTheList) {
    EXPECT_EQ(window->windowTitle(), "Collections");
    // The header, three collections and the empty last row make 5.
    EXPECT_EQ(window->RowCount(), 5);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(window->Cell(0, column), (QStringList{"Title", "Form", "Color", "CSV"}[column]));
    EXPECT_EQ(window->Cell(3, 0), "Passing time");
    EXPECT_EQ(FormColumn(), "Hidden|Hidden|Hidden");
    EXPECT_EQ(window->CellColor(1), QColor(255, 0, 0));
    EXPECT_EQ(window->Cell(4, 0), "");

    collections.erase(collections.begin() + 1); // the rows below move up
    EXPECT_EQ(window->RowCount(), 4);
    EXPECT_EQ(window->Cell(2, 0), "Passing time");
    collections.push_back(std::make_unique<OrvekCollection>("Later"));
    EXPECT_EQ(window->RowCount(), 5);
    EXPECT_EQ(window->Cell(3, 0), "Later");
}

TEST_F(GraphicsFormTest, TheFormChoicesMakeMoveAndDestroyFigures) {
    ChooseForm(1, 0); // Hidden for a hidden collection: nothing changes
    EXPECT_EQ(FormColumn(), "Hidden|Hidden|Hidden");
    EXPECT_FALSE(window->SelectionCombo()->isVisible());

    ChooseForm(1, 1); // New Figure
    ChooseForm(2, 1);
    EXPECT_EQ(FormColumn(), "Figure 1|Figure 2|Hidden");
    EXPECT_EQ(Figures(), "Figure 1:1 Figure 2:2");
    Click(3, TGraphicsForm::FormColumn);
    QStringList items;
    for (int i = 0; i < window->SelectionCombo()->count(); ++i)
        items << window->SelectionCombo()->itemText(i);
    EXPECT_EQ(items, (QStringList{"Hidden", "New Figure", "Figure 1", "Figure 2"}));

    ChooseForm(3, 3); // into Figure 2
    // Item 3 is Figure 2 as long as Figure 1 exists. Once Figure 1 has gone, Figure 2 moves up to
    // item 2, which is why the next choice for row 1 is 2.
    ChooseForm(1, 3); // the only collection of Figure 1 moves: Figure 1 goes
    EXPECT_EQ(FormColumn(), "Figure 2|Figure 2|Figure 2");
    // Collection 2 was there first, 3 joined next and 1 came last, hence 231.
    EXPECT_EQ(Figures(), "Figure 2:231");
    ChooseForm(1, 2); // its own figure: nothing changes
    EXPECT_EQ(Figures(), "Figure 2:231");

    for (int row = 1; row <= 3; ++row)
        ChooseForm(row, 0);
    EXPECT_EQ(Figures(), "");
    ChooseForm(2, 1); // numbers are not reused
    EXPECT_EQ(FormColumn(), "Hidden|Figure 3|Hidden");
}

// The list and the CSV field are shared by the rows, so one left open after the current cell moved
// could apply to the wrong collection. Row 4 has no collection: a click there closes the open
// editor and must open none.
TEST_F(GraphicsFormTest, AnEditorClosesWhenAnotherCellBecomesCurrentSoNoChoiceActsOnTheWrongRow) {
    Click(1, TGraphicsForm::FormColumn);
    EXPECT_TRUE(window->SelectionCombo()->isVisible());
    Click(4, TGraphicsForm::FormColumn); // the empty last row
    EXPECT_FALSE(window->SelectionCombo()->isVisible());
    Click(2, TGraphicsForm::CSVColumn);
    EXPECT_TRUE(window->CsvEdit()->isVisible());
    Click(4, TGraphicsForm::CSVColumn);
    EXPECT_FALSE(window->CsvEdit()->isVisible());
    EXPECT_EQ(window->RowCount(), 5);
}

TEST_F(GraphicsFormTest, TheCsvCellTakesTheTrimmedNameOnEnterAndNothingOnEscape) {
    Click(2, TGraphicsForm::CSVColumn);
    QLineEdit* edit = window->CsvEdit();
    edit->clear();
    QTest::keyClicks(edit, "  right.csv ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(collections[1]->CSVFile(), "right.csv");
    EXPECT_EQ(window->Cell(2, TGraphicsForm::CSVColumn), "right.csv");

    // Opening the cell again must load the stored name without its blanks; the x typed next is
    // dropped by Escape, so the collection keeps right.csv.
    Click(2, TGraphicsForm::CSVColumn);
    EXPECT_EQ(edit->text(), "right.csv");
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(collections[1]->CSVFile(), "right.csv");
}

TEST_F(GraphicsFormTest, RestoringTheWindowShowsWhatModelCodeChangedMeanwhile) {
    // Colour and figure change by calls and not by clicks while the window is minimized. The
    // checks follow showNormal without waiting for events, so the cells must be up to date when it
    // returns.
    window->showMinimized();
    collections[1]->SetColor(0x00FF00);
    window->Arrangement().ChooseForm(*collections[2], 1);
    window->showNormal();
    EXPECT_EQ(window->CellColor(2), QColor(0, 255, 0));
    EXPECT_EQ(FormColumn(), "Hidden|Hidden|Figure 1");
}

TEST_F(GraphicsFormTest, TheColourCellShowsTheChosenColourInTheGridAndTheFigure) {
    SettingsColor asked = -1;
    // The first function replaces the colour dialog; the two for the settings file names stay
    // empty, as no settings button is clicked here.
    window->SetDialogs({[&](SettingsColor initial) -> std::optional<SettingsColor> {
                            asked = initial;
                            return 0xFF0000; // blue in 0x00BBGGRR
                        },
                        {},
                        {}});
    ChooseForm(1, 1);
    Click(1, TGraphicsForm::ColorColumn);
    EXPECT_EQ(asked, 255);
    EXPECT_EQ(collections[0]->Color(), 0xFF0000);
    EXPECT_EQ(window->CellColor(1), QColor(0, 0, 255));
    // As drawn: the cell just clicked is current, and still shows the colour, not the highlight.
    QTableWidget* grid = window->CollectionsGrid();
    const QRect cell = grid->visualRect(grid->model()->index(0, TGraphicsForm::ColorColumn));
    // grab paints the viewport with its selection, so a highlight drawn over the colour would show
    // in the sampled pixel.
    const QImage drawn = grid->viewport()->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(cell.center() + QPoint(cell.width() / 4, 0))), QColor(0, 0, 255));
}

TEST_F(GraphicsFormTest, EnterOrF2OnTheCurrentCellOpensItAsAClickDoes) {
    int colourAsked = 0;
    window->SetDialogs({[&](SettingsColor) -> std::optional<SettingsColor> {
                            ++colourAsked;
                            return std::nullopt;
                        },
                        {},
                        {}});
    QTableWidget* grid = window->CollectionsGrid();
    grid->setFocus();
    grid->setCurrentCell(1, TGraphicsForm::TitleColumn); // row 2
    // The arrow keys walk the columns Title, Form, Color, CSV, and each stop is opened with a
    // different key: Return, the keypad's Enter, then F2.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(window->SelectionCombo()->isVisible());
    QTest::keyClick(grid, Qt::Key_Right); // another cell: the list goes
    EXPECT_FALSE(window->SelectionCombo()->isVisible());
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(colourAsked, 1);
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(window->CsvEdit()->isVisible());
    QTest::keyClicks(window->CsvEdit(), "right.csv");
    QTest::keyClick(window->CsvEdit(), Qt::Key_Return);
    EXPECT_EQ(collections[1]->CSVFile(), "right.csv");

    // Grid rows count from 0 here, without the header: Down goes from 1 to 2 and then to 3, the
    // row below the three collections.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down); // the empty last row opens nothing
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(window->CsvEdit()->isVisible());
    EXPECT_EQ(grid->currentRow(), 3);
}

TEST_F(GraphicsFormTest, SavedSettingsLoadBackThroughTheButtons) {
    const std::string file = (folder / "arrangement.ocs").string();
    window->SetDialogs(
        {{}, [&] { return QString::fromStdString(file); }, [&] { return QString::fromStdString(file); }});
    ChooseForm(1, 1);
    ChooseForm(3, 2);
    collections[2]->SetCSVFile("passing.csv");
    QTest::mouseClick(window->SaveSettingsButton(), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(file));

    // Undoes what was saved, so that the checks after loading depend on what the file brings back.
    ChooseForm(1, 0);
    ChooseForm(3, 0);
    collections[2]->SetCSVFile("");
    EXPECT_EQ(Figures(), "");
    QTest::mouseClick(window->LoadSettingsButton(), Qt::LeftButton);
    // The figure returns as Figure 1, although a New Figure choice would have gone on to another
    // number.
    EXPECT_EQ(Figures(), "Figure 1:13");
    EXPECT_EQ(FormColumn(), "Figure 1|Hidden|Figure 1");
    EXPECT_EQ(window->Cell(3, TGraphicsForm::CSVColumn), "passing.csv");
}

// Answers the next message box with OK, keeping its icon and text.
struct BoxAnswer {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};
// Has to be called before the code that opens the box, since that code waits in the box's event
// loop and the timer fires there. The answer is held by reference and must outlive the wait. The
// timer deletes itself after one box, so each expected box needs its own call.
void AnswerBoxLater(BoxAnswer& answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        answer = {box->icon(), box->text()};
        box->button(QMessageBox::Ok)->click();
        poll->deleteLater();
    });
    poll->start(5);
}

TEST_F(GraphicsFormTest, LoadingTellsOfAMissingFileAndOfOneInAnotherFormat) {
    const std::string missing = (folder / "none.ocs").string();
    BoxAnswer answer;
    AnswerBoxLater(answer);
    EXPECT_TRUE(window->LoadSettingsFile(QString::fromStdString(missing)));
    EXPECT_EQ(answer.icon, QMessageBox::Warning);
    EXPECT_EQ(answer.text.toStdString(), "Settings file " + missing + " not found!");

    const std::string other = (folder / "other.ocs").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is loaded.
    std::ofstream(other) << "[Figure]\n";
    AnswerBoxLater(answer);
    EXPECT_TRUE(window->LoadSettingsFile(QString::fromStdString(other)));
    EXPECT_EQ(answer.icon, QMessageBox::Critical);
    EXPECT_EQ(answer.text, "Invalid settings format");
    EXPECT_EQ(FormColumn(), "Hidden|Hidden|Hidden");
}

TEST_F(GraphicsFormTest, ClosingWritesTheCsvFilesOnlyOnceTheRunHasEnded) {
    const std::string csv = (folder / "left").string();
    collections[0]->SetCSVFile(csv);
    collections[0]->Collect(12.5, 3);
    ChooseForm(1, 1);

    window->close(); // no run yet: the model still records, so the window only steps aside
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(fs::exists(csv + ".csv"));
    EXPECT_EQ(list.Count(), 3);

    ASSERT_TRUE(window->CloseForGood(true));
    // Binary mode keeps the line ends as written, so the carriage returns are really compared.
    std::ifstream in(csv + ".csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "X,Waitingtime ships arriving left\r\n12.5,3.0\r\n");
    // The collections have left the list and their figures but still exist, owned by the fixture,
    // which is why one can go on recording.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Figures(), "");
    EXPECT_EQ(collections[0]->Figure(), nullptr);
    collections[0]->Collect(13, 4); // the model may still record: nothing is drawn
    EXPECT_TRUE(window->CloseForGood(true));
}

} // namespace
} // namespace orvek::testing
