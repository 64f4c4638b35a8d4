// The figure window as a real widget: its caption and size, the status lines stacked newest
// on top with the plot area above them, the view menu, the axis panel with its partial
// store on a value that does not convert, closing that only minimises, printing, the
// screen reached at the display's rate, and a place on the screen from a settings file.

#include "FigureFixture.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include "figures/CollectionForm.h"
#include "figures/CollectionStatusBar.h"

#include "../support/ScriptedElement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

namespace orvek::testing {
namespace {

// Presses OK on every message box that comes up, noting its text and icon.
class MessageBoxAnswers {
public:
    // A modal box holds up the code that opened it, so the answer has to come from a timer that
    // fires inside the box's own event loop. Create this object before the action that raises the
    // box.
    MessageBoxAnswers() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The cast gives null both when no modal widget is up and when it is not a message
            // box. A box not yet on the screen is left for a later tick.
            if (!box || !box->isVisible()) return;
            texts.push_back(box->text());
            // Text and icon are noted before the click, because the click closes the box and may
            // end its life.
            icons.push_back(box->icon());
            box->button(QMessageBox::Ok)->click();
        });
        poll_.start(5);
    }
    std::vector<QString> texts;
    std::vector<QMessageBox::Icon> icons;

private:
    // Declared last, so it is destroyed first: the lambda that captures this object cannot run
    // once the vectors are gone.
    QTimer poll_;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    // Returning false passes the event on, so the widget still paints as it would without the
    // counter.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A figure in a real window, with helpers that work it as a user does: menu items, typed text and
// clicks. Widgets are found by their object names, so renaming one in the form breaks the tests
// that use it.
class FigureWindow : public ::testing::Test {
protected:
    std::unique_ptr<OrvekCollectionFigure> figure =
        std::make_unique<OrvekCollectionFigure>("Waiting times", FigureWindows());
    // Bound to the window the figure has just made, so it must be declared after the figure. A
    // window of another type makes the cast throw.
    TCollectionForm& form = dynamic_cast<TCollectionForm&>(figure->Form());
    // Held by pointer, so the references that Show returns stay valid when the vector grows.
    std::vector<std::unique_ptr<OrvekCollectionData>> collections; // go before the figure

    // Pixel checks and key presses need a window that is really on the screen. A failure here is
    // fatal, so the test body is not run.
    void SetUp() override { ASSERT_TRUE(QTest::qWaitForWindowExposed(&form)); }

    // The observations are collected before the collection joins the figure, so the figure meets
    // them as existing data. Later calls to Collect on the returned reference reach it live.
    OrvekCollectionData& Show(SettingsColor color, const std::vector<TObservation>& observations,
                              const std::string& title) {
        collections.push_back(std::make_unique<OrvekCollectionData>());
        OrvekCollectionData& data = *collections.back();
        data.SetColor(color);
        for (const TObservation& o : observations)
            data.Collect(o.X, o.Y);
        figure->AddCollection(data, title);
        return data;
    }
    // A missing item ends this helper but not the test that called it, since ASSERT only returns
    // from the function it stands in.
    void Choose(const char* item) {
        QAction* action = form.findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // Gives null when no child has both this name and this type; the callers use the result
    // without a check.
    template <typename T> T* Find(const char* name) const {
        return form.findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    // The old text is cleared first, then the new one goes in as key presses, the way a user
    // enters it.
    void Type(const char* edit, const char* text) {
        Edit(edit)->clear();
        QTest::keyClicks(Edit(edit), QString::fromLatin1(text));
    }
    void PressOK() { QTest::mouseClick(Find<QPushButton>("ValuesOKButton"), Qt::LeftButton); }
    QWidget* Canvas() const { return Find<QWidget>("FigureCanvas"); }
    // The mask drops the alpha byte, so that the result can be compared with plain RGB constants
    // such as White and Red.
    QRgb At(int x, int y) { return form.FigureImage().pixel(x, y) & 0xFFFFFF; }
    bool AllWhite() {
        const QImage& image = form.FigureImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != White) return false;
        // A null image has no pixels to fail the loops, so without this check it would count as
        // white.
        return !image.isNull();
    }
};

TEST_F(FigureWindow, IsCaptionedWithTheTitleAndPlainWhiteWithoutCollections) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Waiting times"));
    EXPECT_EQ(form.size(), QSize(484, 314));
    for (const char* view : {"BarItem", "GraphItem", "HistogramItem", "NoneItem"}) {
        Choose(view);
        EXPECT_TRUE(AllWhite()) << view;
    }
    EXPECT_EQ(Canvas()->size(), Find<QWidget>("ClientArea")->size()); // no status line yet
}

TEST_F(FigureWindow, NewestStatusLineIsOnTopAndThePlotAreaEndsThirtyAboveIt) {
    Show(RedColor, {{100, 10}, {200, 20}, {300, 30}}, "Waiting left");
    Show(BlueColor, {{100, 50}}, "Waiting right");
    ASSERT_EQ(form.StatusBars().size(), 2u);
    const TCollectionStatusBar& older = *form.StatusBars()[0];
    const TCollectionStatusBar& newer = *form.StatusBars()[1];
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // it. Equality means that the lines touch without gap or overlap.
    EXPECT_EQ(newer.geometry().bottom() + 1, older.geometry().top());
    EXPECT_EQ(older.geometry().bottom() + 1, Find<QWidget>("ClientArea")->height());
    EXPECT_EQ(Canvas()->height(), newer.geometry().top());
    // Asking for the image brings the drawing up to the present canvas size; the plot area is read
    // after that.
    form.FigureImage();
    EXPECT_EQ(form.PlotArea().Bottom, newer.geometry().top() - 30);
    EXPECT_EQ(form.PlotArea().Right, Canvas()->width() - 10);
    EXPECT_EQ(form.PlotArea().Left, 50);
    EXPECT_EQ(form.PlotArea().Top, 10);

    EXPECT_EQ(older.PanelText(1), QStringLiteral("Waiting left"));
    EXPECT_EQ(older.PanelText(2), QStringLiteral("Values 3"));
    EXPECT_EQ(older.PanelText(3), QStringLiteral("Avg: 20.0"));
    // The deviation divides by n - 1: for 10, 20 and 30 the squares sum to 200, 200 / 2 is 100,
    // and its root is 10.
    EXPECT_EQ(older.PanelText(4), QStringLiteral("Std: 10.0"));
    EXPECT_EQ(older.PanelText(5), QStringLiteral("95%: 0.0"));
    EXPECT_EQ(older.PanelText(6), QStringLiteral("Max: 30.0"));
    EXPECT_EQ(newer.PanelText(1), QStringLiteral("Waiting right"));

    // Leaving: the line goes and the plot area reaches down to the remaining one.
    const int olderTop = older.geometry().top();
    // The newer line sat on top, so the older one keeps its place at the bottom and the canvas
    // grows down to it.
    figure->RemoveCollection(*collections[1]);
    ASSERT_EQ(form.StatusBars().size(), 1u);
    form.FigureImage();
    EXPECT_EQ(Canvas()->height(), olderTop);
    EXPECT_EQ(form.PlotArea().Bottom, olderTop - 30);
}

TEST_F(FigureWindow, StatusLineShowsTheCollectionsColourAtOnce) {
    OrvekCollectionData& data = Show(RedColor, {{100, 10}}, "Waiting left");
    TCollectionStatusBar& line = *form.StatusBars()[0];
    // The point 12 pixels in, at half height, lies in the colour square. grab() renders the widget
    // there and then, so the second check needs no event loop between SetColor and the new colour.
    EXPECT_EQ(line.grab().toImage().pixel(12, line.height() / 2) & 0xFFFFFF, Red);
    data.SetColor(BlueColor);
    EXPECT_EQ(line.grab().toImage().pixel(12, line.height() / 2) & 0xFFFFFF, Blue);
    EXPECT_EQ(line.width(), form.width());
}

TEST_F(FigureWindow, MenuSwitchesTheViewAndDrawsItAnew) {
    Show(RedColor, {{500, 50}, {600, 50}}, "Waiting left");
    // Reads the plot area again at each call, so it stays right if a redraw has moved the corner.
    const auto axisCorner = [&] { return At(form.PlotArea().Left, form.PlotArea().Bottom); };
    EXPECT_EQ(axisCorner(), White); // a new figure shows nothing

    // The menu as the user opens it: Alt+F, then the item's letter.
    QTest::keyClick(form.windowHandle(), Qt::Key_F, Qt::AltModifier);
    // The popup opens through the event loop, so this waits for it; the next key has to go to the
    // popup and not to the form.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_B);
    EXPECT_EQ(figure->ViewType, FigureKind::Bar);
    const PlotRect area = form.PlotArea();
    // X is 500 on an axis from 0 to 1000, hence half the width. The bar for the value 50 reaches
    // half the height, so a point 5 pixels above the axis lies within it.
    const int barX = area.Left + RoundPixel(0.5 * (area.Right - area.Left));
    EXPECT_EQ(axisCorner(), Black);
    EXPECT_EQ(At(barX, area.Bottom - 5), Red);

    Choose("GraphItem");
    EXPECT_EQ(figure->ViewType, FigureKind::Graph);
    EXPECT_EQ(At(barX, area.Bottom - 5), White); // the bar is gone, a line runs at 50
    // Five pixels to the right is between the observations at 500 and 600, where only the
    // connecting line can be red. The value 50 on an axis from 0 to 100 puts it at half the
    // height.
    EXPECT_EQ(At(barX + 5, area.Bottom - RoundPixel(0.5 * (area.Bottom - area.Top))), Red);

    Choose("HistogramItem");
    EXPECT_EQ(figure->ViewType, FigureKind::Histogram);
    // The two extra entries are the ends: index 0 counts what lies below the first class, and the
    // last index what lies above the last one. Class i therefore starts at (i - 1) x 10, and 50
    // falls in class 6.
    EXPECT_EQ(collections[0]->ClassCounts.size(), 22u); // laid out with 20 classes
    EXPECT_EQ(collections[0]->ClassCounts[6].Count, 2); // 50 lies in class 6 of 10 from 0
    EXPECT_EQ(axisCorner(), Black);

    Choose("NoneItem");
    EXPECT_EQ(figure->ViewType, FigureKind::None);
    EXPECT_TRUE(AllWhite());
}

TEST_F(FigureWindow, AxisPanelStoresTheValuesUpToOneThatDoesNotConvert) {
    Show(RedColor, {{500, 50}}, "Waiting left");
    Choose("BarItem");
    Choose("AxisItem");
    QWidget* panel = Find<QWidget>("XYPanel");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(Find<QLabel>("XRangeLabel")->text(), QStringLiteral("Range"));
    EXPECT_EQ(Edit("XMinEdit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Edit("XRangeEdit")->text(), QStringLiteral("1000.0"));
    EXPECT_EQ(Edit("YMinedit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Edit("YMaxEdit")->text(), QStringLiteral("100.0"));
    EXPECT_FALSE(Find<QWidget>("HistogramTypeGroup")->isVisible());
    EXPECT_FALSE(Edit("ClassWidthEdit")->isVisible());
    EXPECT_TRUE(Find<QWidget>("YValuesGroup")->isEnabled());

    Type("XMinEdit", "100");
    Type("XRangeEdit", "500");
    Type("YMinedit", "10");
    Type("YMaxEdit", "a lot");
    // A copy, which keeps the old pixels whatever the form draws later; the comparison below goes
    // by content.
    const QImage before = form.FigureImage();
    {
        // The scope ends the polling once the box has been answered, so that it cannot close a box
        // raised by a later step.
        MessageBoxAnswers answers;
        PressOK();
        EXPECT_EQ(answers.texts, std::vector<QString>{QStringLiteral("Invalid value")});
        EXPECT_EQ(answers.icons, std::vector<QMessageBox::Icon>{QMessageBox::Critical});
    }
    // The edits are converted and stored one after another. The first three values therefore stay
    // although the fourth fails, and MaxY keeps its old 100.
    EXPECT_EQ(figure->MinX, 100);
    EXPECT_EQ(figure->MaxX, 600); // the edit holds the span
    EXPECT_EQ(figure->MinY, 10);
    EXPECT_EQ(figure->MaxY, 100);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(form.FigureImage() == before); // nothing redrawn

    // Only the refused edit is typed again; the others still hold their text, so this OK stores
    // the same three values once more.
    Type("YMaxEdit", "90");
    PressOK();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(figure->MaxY, 90);
    // Drawn with the new axis: 500 of 100 ... 600 lies at 80% of the width.
    const PlotRect area = form.PlotArea();
    const int barX = area.Left + RoundPixel(0.8 * (area.Right - area.Left));
    EXPECT_EQ(At(barX, area.Bottom - 5), Red);
}

TEST_F(FigureWindow, CancelLeavesEverythingAsItWas) {
    Choose("BarItem");
    Choose("AxisItem");
    Type("XMinEdit", "300");
    // Text typed into an edit reaches the figure through OK, so Cancel has nothing to undo: MinX
    // is still 0.
    QTest::mouseClick(Find<QPushButton>("ValuesCancelButton"), Qt::LeftButton);
    EXPECT_FALSE(Find<QWidget>("XYPanel")->isVisible());
    EXPECT_EQ(figure->MinX, 0);
}

TEST_F(FigureWindow, AxisPanelTakesEnterAsOKAndEscapeAsCancel) {
    Choose("BarItem");
    QWidget* panel = Find<QWidget>("XYPanel");
    Choose("AxisItem");
    // The first value is ready to be typed over.
    EXPECT_EQ(Edit("XMinEdit")->selectedText(), QStringLiteral("0.0"));
    Type("XMinEdit", "100");
    QTest::keyClick(Edit("XMinEdit"), Qt::Key_Return);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(figure->MinX, 100);
    // The range edit was left at 1000 and holds a span, so moving the minimum to 100 moves the
    // maximum to 1100.
    EXPECT_EQ(figure->MaxX, 1100);

    Choose("AxisItem");
    Type("YMaxEdit", "7");
    QTest::keyClick(Edit("YMaxEdit"), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(figure->MaxY, 100);

    Choose("AxisItem");
    Type("YMaxEdit", "7");
    // Return acts on the button that has the focus. If it meant OK throughout the panel, MaxY
    // would become 7 here.
    QTest::keyClick(Find<QPushButton>("ValuesCancelButton"), Qt::Key_Return); // Cancel has the focus
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(figure->MaxY, 100);

    Choose("AxisItem");
    Type("YMaxEdit", "many");
    {
        MessageBoxAnswers answers;
        // Key_Enter is the key on the numeric keypad, which Qt tells apart from Key_Return, used
        // above. Both have to act as OK, and a refused value keeps the panel open here too.
        QTest::keyClick(Edit("YMaxEdit"), Qt::Key_Enter);
        EXPECT_EQ(answers.texts, std::vector<QString>{QStringLiteral("Invalid value")});
    }
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(FigureWindow, HistogramPanelSetsTheClassesAndTheKindOfDrawing) {
    OrvekCollectionData& data = Show(RedColor, {{1, 55}, {2, 65}, {3, 65}, {4, 300}}, "Waiting left");
    Choose("HistogramItem");
    Choose("AxisItem");
    EXPECT_EQ(Find<QLabel>("XRangeLabel")->text(), QStringLiteral("#Classes"));
    EXPECT_EQ(Edit("XMinEdit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Edit("XRangeEdit")->text(), QStringLiteral("20"));
    EXPECT_EQ(Edit("ClassWidthEdit")->text(), QStringLiteral("10.0"));
    EXPECT_EQ(Edit("YMinedit")->text(), QStringLiteral("0"));
    EXPECT_EQ(Edit("YMaxEdit")->text(), QStringLiteral("100"));
    // The Y values cannot be set for a histogram; the edits show 0 and 100 but are disabled.
    EXPECT_FALSE(Find<QWidget>("YValuesGroup")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("HistogramTypeGroup")->isVisible());
    EXPECT_TRUE(Find<QLabel>("ClassLabel")->isVisible());
    const auto radios = Find<QGroupBox>("HistogramTypeGroup")->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_EQ(radios[2]->text(), QStringLiteral("Both"));

    Type("XMinEdit", "50");
    Type("XRangeEdit", "4");
    Type("ClassWidthEdit", "10");
    QTest::mouseClick(radios[2], Qt::LeftButton);
    PressOK();
    EXPECT_FALSE(Find<QWidget>("XYPanel")->isVisible());
    // A histogram lays the observed values along its horizontal axis, so the panel's X minimum is
    // stored in the figure's MinY, not in MinX.
    EXPECT_EQ(figure->MinY, 50);
    EXPECT_EQ(figure->Classes, 4);
    EXPECT_EQ(figure->ClassWidth, 10);
    EXPECT_EQ(figure->HistogramView, Both);
    ASSERT_EQ(data.ClassCounts.size(), 6u); // laid out anew and counted
    // Four classes of 10 from 50 end at 90. So 55 is in class 1, both 65s are in class 2, and 300
    // is counted in entry 5, the one above the last class.
    EXPECT_EQ(data.ClassCounts[1].Count, 1);
    EXPECT_EQ(data.ClassCounts[2].Count, 2);
    EXPECT_EQ(data.ClassCounts[5].Count, 1);
}

TEST_F(FigureWindow, HistogramPanelTakesOnlyANumberOfClassesFromZeroToTheLimit) {
    Show(RedColor, {{1, 55}}, "Waiting left");
    Choose("HistogramItem");
    // One value for each way to fail: below zero, just over the limit, a fraction, no number, and
    // a number too large for an integer.
    for (const char* classes : {"-1", "10001", "2.5", "many", "99999999999999999999"}) {
        Choose("AxisItem");
        Type("XMinEdit", "40");
        Type("XRangeEdit", classes);
        // Made anew in each pass, so the comparison below expects exactly one message per refused
        // value.
        MessageBoxAnswers answers;
        PressOK();
        EXPECT_EQ(answers.texts, std::vector<QString>{QStringLiteral("Invalid value")}) << classes;
        EXPECT_EQ(figure->MinY, 40) << classes; // converted before the classes
        EXPECT_EQ(figure->Classes, 20) << classes;
        EXPECT_TRUE(Find<QWidget>("XYPanel")->isVisible());
        // Put back so that the 40 seen in the next pass was stored by that pass and is not left
        // over from this one.
        figure->MinY = 0;
    }
    // The limit itself is accepted, and so are blanks around the number.
    Type("XRangeEdit", " 10000 ");
    PressOK();
    EXPECT_EQ(figure->Classes, 10000);
}

TEST_F(FigureWindow, ClosingOnlyMinimisesWhileTheFigureLives) {
    // close() returns false when the window turns the close event down. A minimised window still
    // counts as visible in Qt, so the last check tells it from a hidden one.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FigureWindow, PrintsToAPdfFile) {
    Show(RedColor, {{100, 10}, {500, 60}}, "Waiting left");
    Choose("GraphItem");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("figure.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ASSERT_TRUE(form.PrintFigure(printer));
    QFile pdf(path);
    // The printer is still alive here, so PrintFigure itself must have finished the document for
    // the file to be complete.
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    EXPECT_TRUE(content.startsWith("%PDF"));
    EXPECT_GT(content.size(), 1000);
}

TEST_F(FigureWindow, ScaledPaintingMatchesTheWindowWithFontsToScale) {
    Show(RedColor, {{100, 10}, {300, 90}, {500, 60}}, "Waiting left");
    Choose("BarItem");
    const QImage window = form.FigureImage();
    const QSize client = Find<QWidget>("ClientArea")->size();
    constexpr int Scale = 4;
    QImage page(client * Scale, QImage::Format_RGB32);
    // Grey is neither the plot's white nor a colour of the drawing, so a spot that PaintWindow
    // leaves out shows up as a difference.
    page.fill(Qt::gray);
    {
        QPainter painter(&page);
        // The viewport is in page pixels and the window in client pixels. The painter therefore
        // enlarges by 4 whatever PaintWindow draws in window coordinates.
        painter.setViewport(0, 0, page.width(), page.height());
        painter.setWindow(0, 0, client.width(), client.height());
        form.PaintWindow(painter);
    }
    // Bars, axes and the white plot: the same at four times the size. Labels that came out
    // many times too big would spill into the plot area.
    const PlotRect area = form.PlotArea();
    int compared = 0;
    for (int y = area.Top + 2; y < area.Bottom; y += 3)
        for (int x = area.Left; x < area.Right; x += 3) {
            // A window pixel becomes a block of 4 x 4 on the page, and the sample is taken inside
            // it: x = 50 covers 200 to 203 and is read at 202. This keeps clear of the rounding at
            // the block's edges.
            ASSERT_EQ(page.pixel(x * Scale + 2, y * Scale + 2), window.pixel(x, y)) << x << "," << y;
            ++compared;
        }
    // Guards against an empty plot area, for which the loops would compare nothing and pass.
    EXPECT_GT(compared, 1000);
    // The status line is printed beneath, with the collection's colour square.
    const QRect line = form.StatusBars()[0]->geometry();
    EXPECT_EQ(page.pixel(12 * Scale, (line.top() + line.height() / 2) * Scale) & 0xFFFFFF, Red);
}

TEST_F(FigureWindow, ReachesTheScreenAtTheDisplayRateNotPerObservation) {
    OrvekCollectionData& data = Show(RedColor, {}, "Waiting left");
    Choose("BarItem");
    // Lets the paints caused by opening and by the view change finish before the counters are
    // installed.
    QTest::qWait(50);
    PaintCounter canvasPaints(Canvas()), linePaints(form.StatusBars()[0]);
    QElapsedTimer clock;
    clock.start();
    constexpr int Observations = 400;
    for (int i = 1; i <= Observations; ++i) {
        data.Collect(i * 2, 50 + i % 50); // as in a run: the events between observations processed
        QCoreApplication::processEvents();
    }
    QTest::qWait(40);
    // A frame lasts about 16 ms at 60 Hz, and two more are allowed for the frames at either end. A
    // run of 160 ms may thus paint 12 times.
    const int frames = static_cast<int>(clock.elapsed() / 16) + 2;
    EXPECT_GE(canvasPaints.count, 1);
    // On a slow machine the time alone would allow a great many frames. The second bound, 400 / 4
    // = 100, still fails a window that paints for each observation.
    EXPECT_LE(canvasPaints.count, std::min(frames, Observations / 4));
    EXPECT_LE(linePaints.count, std::min(frames, Observations / 4));
    EXPECT_EQ(form.StatusBars()[0]->PanelText(2), QStringLiteral("Values 400"));
    // Every bar is in the image.
    const PlotRect area = form.PlotArea();
    // The last observation is at X = 800 on an axis from 0 to 1000. Its bar must be in the image
    // even though most observations had no paint of their own.
    const int lastX = area.Left + RoundPixel(0.8 * (area.Right - area.Left));
    EXPECT_EQ(At(lastX, area.Bottom - 2), Red);
}

TEST_F(FigureWindow, AnObservationDuringAResizeIsDrawnWithAllTheOthers) {
    OrvekCollectionData& data = Show(RedColor, {{100, 50}, {200, 50}}, "Waiting left");
    Choose("BarItem");
    form.resize(600, 400);
    data.Collect(300, 50); // the canvas has its new size; the figure is not drawn on it yet
    form.FigureImage();
    const PlotRect area = form.PlotArea();
    EXPECT_EQ(area.Right, 600 - 10);
    // The bars at 100 and 200 came before the resize. They would be missing if Collect had added
    // just its own bar to an image of the new size.
    for (double x : {100.0, 200.0, 300.0})
        EXPECT_EQ(At(area.Left + RoundPixel(x / 1000 * (area.Right - area.Left)), area.Bottom - 2), Red) << x;
    EXPECT_EQ(form.FigureImage().size(), Canvas()->size());
}

TEST_F(FigureWindow, KeepsAPlaceFromASettingsFileOnTheScreenAndUsable) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The order is top, left, height, width, unlike that of QRect, which takes left and top first
    // and the width before the height.
    const WindowGeometry sane{screen.top() + 40, screen.left() + 30, 300, 400};
    form.SetGeometry(sane);
    const WindowGeometry back = form.Geometry();
    EXPECT_EQ(back.Top, sane.Top);
    EXPECT_EQ(back.Left, sane.Left);
    EXPECT_EQ(back.Height, sane.Height);
    EXPECT_EQ(back.Width, sane.Width);

    const std::int32_t most = std::numeric_limits<std::int32_t>::max(),
                       least = std::numeric_limits<std::int32_t>::min();
    // The extremes would overflow if the far edge were worked out as position plus size in 32
    // bits. The last case has a good size but starts just below the screen.
    for (const WindowGeometry& hostile :
         {WindowGeometry{most, most, most, most}, WindowGeometry{least, least, least, least},
          WindowGeometry{-5000, 90000, 0, -1}, WindowGeometry{screen.bottom() + 10, 0, 300, 400}}) {
        form.SetGeometry(hostile);
        const WindowGeometry place = form.Geometry();
        // Size and position are checked separately: the window needs a usable size no larger than
        // the screen, and some part of it must be on the screen to be reached.
        EXPECT_GE(place.Width, 150);
        EXPECT_LE(place.Width, screen.width());
        EXPECT_GE(place.Height, 120);
        EXPECT_LE(place.Height, screen.height());
        const QRect window(place.Left, place.Top, place.Width, place.Height);
        EXPECT_TRUE(window.intersects(screen)) << place.Left << "," << place.Top;
    }
}

// What is drawn, not only what is stored: in the window at its designed size, every text of
// a status line fits the room inside its panel, whole or elided with "…" (never a number
// cut without a mark), and the axes' labels neither overlap nor leave the window, the first
// and the last always shown.
struct DrawnWidthCase {
    const char* name;
    double value;      // of this many digits before the point
    bool numbersWhole; // every number of the status line fits unelided at 484 pixels
};

// GoogleTest finds this function through the argument's namespace and prints the case by name
// instead of as raw bytes.
void PrintTo(const DrawnWidthCase& c, std::ostream* out) {
    *out << c.name;
}

// FigureWindow already derives from ::testing::Test, so the parameter comes in through the
// interface alone. TestWithParam would bring in Test a second time.
class DrawnWidths : public FigureWindow, public ::testing::WithParamInterface<DrawnWidthCase> {};

TEST_P(DrawnWidths, EveryTextFitsItsRoom) {
    const DrawnWidthCase& c = GetParam();
    OrvekCollectionData& data =
        Show(RedColor, {{c.value, c.value}, {c.value * 1.5, c.value * 1.9}}, "Waiting left");
    auto* line = dynamic_cast<TCollectionStatusBar*>(data.StatusBar());
    ASSERT_NE(line, nullptr);
    // The count as a long run reaches it; the other panels as RefreshData wrote them.
    line->SetPanelText(OrvekCollectionData::CountPanel,
                       "Values " + std::to_string(static_cast<long long>(c.value)));
    // The axis runs from the value to twice the value, so that its labels have about as many
    // digits as the case asks for. Both observations lie within it.
    figure->MinX = c.value;
    figure->MaxX = c.value * 2;
    figure->MinY = 0;
    figure->MaxY = c.value * 2;
    figure->ClassWidth = c.value / 10; // the histogram's labels
    const QFontMetrics metrics(FigureFont());

    // Whether the numbers fit unelided is stated for this width, so the check comes before any
    // text is measured.
    ASSERT_EQ(form.size(), QSize(484, 314));
    const auto panels = line->DrawnPanels(line->rect());
    for (int panel = 1; panel < TCollectionStatusBar::PanelCount; ++panel) {
        SCOPED_TRACE(line->PanelText(panel).toStdString());
        const auto& drawn = panels[static_cast<std::size_t>(panel)];
        EXPECT_LE(metrics.horizontalAdvance(drawn.Text), drawn.Room.width());
        EXPECT_GE(drawn.Room.left(), drawn.Frame.left());
        EXPECT_LE(drawn.Frame.right(), line->width() - 1);
        // A text that differs from the panel's must be a beginning of it followed by the ellipsis,
        // U+2026. A shortened title is accepted in each case, but a shortened number only where
        // the case allows it.
        if (drawn.Text != line->PanelText(panel)) {
            ASSERT_TRUE(drawn.Text.endsWith(QChar(0x2026))) << drawn.Text.toStdString();
            EXPECT_TRUE(line->PanelText(panel).startsWith(drawn.Text.chopped(1)));
            if (panel >= OrvekCollectionData::CountPanel) {
                EXPECT_FALSE(c.numbersWhole);
            }
        }
    }

    for (const char* view : {"BarItem", "HistogramItem"}) {
        SCOPED_TRACE(view);
        Choose(view);
        form.FigureImage();
        const PlotRect area = form.PlotArea();
        const int width = Canvas()->width();
        const auto xMarks = XAxisMarks(*figure, area, metrics);
        // Marks between the ends may have an empty text when there is no room for their label, and
        // the loop skips them. The first and last may not.
        EXPECT_FALSE(xMarks.front().Text.empty());
        EXPECT_FALSE(xMarks.back().Text.empty());
        // Holds the right edge of the last label seen. The smallest integer lets the first label
        // pass.
        int end = std::numeric_limits<int>::min();
        for (const AxisMark& mark : xMarks) {
            if (mark.Text.empty()) continue;
            const int textWidth = metrics.horizontalAdvance(QString::fromStdString(mark.Text));
            EXPECT_GE(mark.TextLeft, 0) << mark.Text;
            EXPECT_LE(mark.TextLeft + textWidth, width) << mark.Text;
            EXPECT_GT(mark.TextLeft, end) << mark.Text << " overlaps the label before it";
            end = mark.TextLeft + textWidth;
        }
        // The Y marks come from the bottom upwards, so each label must end at or above the top of
        // the one before it. The largest integer lets the first one pass.
        int above = std::numeric_limits<int>::max();
        for (const AxisMark& mark : YAxisMarks(*figure, area, metrics)) {
            if (mark.Text.empty()) continue;
            EXPECT_GE(mark.TextLeft, 0) << mark.Text;
            EXPECT_LE(mark.TextLeft + metrics.horizontalAdvance(QString::fromStdString(mark.Text)), area.Left)
                << mark.Text;
            EXPECT_LE(mark.TextTop + metrics.height(), above) << mark.Text << " overlaps the label below it";
            above = mark.TextTop;
        }
    }
}

// The generated test names come from the name field, so it must be unique and made of letters,
// digits or underscores. The values have 1, 6 and 9 digits.
INSTANTIATE_TEST_SUITE_P(Digits, DrawnWidths,
                         ::testing::Values(DrawnWidthCase{"One", 7, true},
                                           DrawnWidthCase{"Six", 124884, true},
                                           DrawnWidthCase{"Nine", 987654321, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

// During a run the status line formats the statistics once per display frame, not once per
// observation; once the run is over it shows them exactly as they are.
TEST(FigureDuringARun, TheStatusLineShowsTheExactStatisticsOnceTheRunIsOver) {
    // Declared first, so the kernel outlives the collection, the figure and the process that use
    // it.
    Kernel kernel;
    OrvekCollectionData collection;
    OrvekCollectionFigure figure("Live", FigureWindows());
    figure.SetViewType(FigureKind::Bar);
    figure.AddCollection(collection, "Values");
    auto* line = dynamic_cast<TCollectionStatusBar*>(collection.StatusBar());
    ASSERT_NE(line, nullptr);
    std::vector<std::string> seenDuringTheRun;
    Scripted source("Source", [&](Scripted&) {
        // The 5000 holds of 0.1 take about 500 time units, well short of the stop time of 1000, so
        // the observations are complete when the run ends.
        for (int i = 1; i <= 5000; ++i) {
            collection.Collect(i * 0.1, i % 100);
            // Read right after the 2500th observation. A line formatted at each Collect would show
            // exactly that count here.
            if (i == 2500) seenDuringTheRun.push_back(line->PanelText(2).toStdString());
            Hold(0.1);
        }
    });
    source.ScheduleProcess(0);
    SetStopTime(1000);
    RunSimulation();
    EXPECT_NE(seenDuringTheRun, std::vector<std::string>{"Values 2500"}); // not formatted per observation
    QTest::qWait(50);                                                     // the next display frame
    EXPECT_EQ(line->PanelText(2), "Values 5000");
    // The values i % 100 for i from 1 to 5000 go through 0 to 99 exactly 50 times, which gives a
    // mean of 49.5 and a maximum of 99.
    EXPECT_EQ(line->PanelText(3), "Avg: 49.5");
    EXPECT_EQ(line->PanelText(6), "Max: 99.0");
}

} // namespace
} // namespace orvek::testing
