// The main window without a run: its initial state, caption, layout, trace pane and the
// status bar's click rule.

#include "GuiFixture.h"

#include <orvek/library/EventCallback.h>
#include "desktop/StatusPanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Looks widgets up by object name and type. Child gives null when nothing matches, so a renamed
// widget crashes a test that does not assert first. Panel positions in these tests are measured
// within Client(), the central widget.
class MainWindowTest : public GuiTest {
protected:
    template <class T> T* Child(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* Client() const { return form->centralWidget(); }
};

TEST_F(MainWindowTest, StartsWithItsMenuHeaderControlsAndStatusTexts) {
    struct ItemCase {
        const char* name;
        const char* text;
        const char* hint;
        bool enabled;
    };
    const ItemCase items[] = {{"StartItem", "&Start", "Start Simulation", true},
                              {"InterruptItem", "&Interrupt", "Interrupt Simulation", false},
                              {"ResumeItem", "&Resume", "Resume Simulation", false},
                              {"QuitItem", "&Quit", "", true}};
    for (const ItemCase& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = Item(item.name);
        // Stops the test here, before a missing menu item is dereferenced below.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text));
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(item.hint));
        EXPECT_EQ(action->isEnabled(), item.enabled);
    }

    const char* sections[] = {"Server Address:", "Break:", "Output: Screen", "Animation: Off",
                              "Message Log: Off"};
    const int widths[] = {160, 120, 120, 120, 120};
    auto* header = Child<QHeaderView>("HeaderControl1");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 17);
    EXPECT_FALSE(header->sectionsMovable());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->HeaderText(i), QString::fromLatin1(sections[i]));
        EXPECT_EQ(header->sectionSize(i), widths[i]);
    }
    EXPECT_EQ(form->HeaderServerAddress(), "");

    EXPECT_FALSE(Child<QCheckBox>("TraceCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("StepModeCheckBox")->isChecked());
    EXPECT_EQ(Child<QCheckBox>("TraceCheckBox")->text(), QStringLiteral("Trace"));
    EXPECT_EQ(Child<QCheckBox>("StepModeCheckBox")->text(), QStringLiteral("Step Mode"));
    EXPECT_EQ(Child<QToolButton>("StepButton")->toolTip(), QStringLiteral("Next Step"));
    // The window has not been shown yet, so isVisible() would be false for all its children.
    // isHidden() tells whether the widget itself is hidden, which is what is checked here and for
    // the trace pane.
    EXPECT_TRUE(Child<QToolButton>("StepButton")->isHidden());
    // The step button stands clear of the check box's text, inside the bevel.
    const QRect box = Child<QCheckBox>("StepModeCheckBox")->geometry();
    const QRect step = Child<QToolButton>("StepButton")->geometry();
    EXPECT_GE(step.left(), box.left() + box.width() + 4);
    EXPECT_TRUE(Child<QFrame>("StepBevel")->geometry().contains(step));
    EXPECT_TRUE(Child<QPlainTextEdit>("TraceMemo")->isHidden());
    EXPECT_FALSE(Trace().TraceOn);
    EXPECT_FALSE(GetStepMode());
    EXPECT_EQ(GetRunState(), rsIdle);
    EXPECT_FALSE(form->CloseRequested());
    EXPECT_EQ(Callback().LastAnimationTime, -1);

    // Until the window is first shown the design texts stay.
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Time:"));
    EXPECT_EQ(form->StatusText(1), QStringLiteral("Elements:    "));
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Queues:"));
    EXPECT_EQ(form->StatusText(3), QString());
    auto* bar = Child<StatusPanels>("OrvekStatusBar");
    EXPECT_EQ(bar->height(), 24);
    EXPECT_GE(bar->PanelWidth(0), 100); // at least as designed; wide enough for every clock
    EXPECT_EQ(bar->PanelWidth(1), 100);
    EXPECT_EQ(bar->PanelWidth(3), 50);
}

// Without a caption from the model, the name is taken from the running executable, so renaming the
// test program breaks this test. SetModelCaption then replaces the model name as well as the last
// part of the window title.
TEST_F(MainWindowTest, CaptionAndModelNameComeFromTheProgramFile) {
    const std::string program =
        ModelNameFromProgramFile(QCoreApplication::applicationFilePath().toStdString());
    EXPECT_EQ(program, "desktop_tests");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("V1.00.5 Orvek: desktop_tests"));
    EXPECT_EQ(GetModelName(), "desktop_tests");

    SetModelCaption("Halvo");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("V1.00.5 Orvek: Halvo"));
    EXPECT_EQ(GetModelName(), "Halvo");
}

// An extension goes only when it is a dot and three characters: ".EXE" and ".bin" are dropped,
// while the five characters of ".prog" stay. A name that is nothing but an extension, ".exe", is
// kept, since dropping it would leave an empty name.
TEST(ModelNameFromProgramFile, DropsTheFolderLowersAndDropsOnlyAFourCharacterExtension) {
    const std::pair<const char*, const char*> cases[] = {{"C:/Models/Model.EXE", "model"},
                                                         {"/usr/local/bin/halvo", "halvo"},
                                                         {"/opt/Halvo.bin", "halvo"},
                                                         {"./halvo-batch", "halvo-batch"},
                                                         {"/srv/my.prog", "my.prog"},
                                                         {"/x/.exe", ".exe"},
                                                         {"Plain", "plain"}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ModelNameFromProgramFile(path), name) << path;
}

// The address is read back out of the text of header section 0. The cut is made at the first
// colon, so the colon between a host and its port survives; a text without a colon is trimmed and
// taken whole. Blanks and tabs go at both ends.
TEST_F(MainWindowTest, HeaderServerAddressIsTheTrimmedTextAfterTheFirstColon) {
    const std::pair<const char*, const char*> cases[] = {
        {"Server Address:", ""},
        {"ServerAddress: simhost", "simhost"},
        {"Server Address:  10.0.0.7:52623 \t", "10.0.0.7:52623"},
        {"no colon here ", "no colon here"}};
    for (const auto& [text, address] : cases) {
        form->SetHeaderText(0, QString::fromLatin1(text));
        EXPECT_EQ(form->HeaderServerAddress(), address) << text;
    }
}

TEST_F(MainWindowTest, TracePanelIsAStripWithTraceOffAndFillsDownToTheStatusBarWithTraceOn) {
    form->show();
    auto* panel = Child<QFrame>("TracePanel");
    auto* memo = Child<QPlainTextEdit>("TraceMemo");
    auto* box = Child<QCheckBox>("TraceCheckBox");
    auto* splitter = Child<QWidget>("Splitter1");
    const int clientWidth = Client()->width();
    const int clientHeight = Client()->height();
    // The panel starts under the 17 pixel header and takes half the client width, rounded down.
    // With trace off it is 35 + 10 = 45 pixels high, just enough for the check boxes.
    EXPECT_EQ(panel->geometry(), QRect(0, 17, clientWidth / 2, 35 + 10));
    EXPECT_FALSE(memo->isVisible());

    QTest::mouseClick(box, Qt::LeftButton); // a real click on the Trace check box
    EXPECT_TRUE(Trace().TraceOn);
    EXPECT_TRUE(box->isChecked());
    // With trace on, the header (17) and the status bar (24) are all that is taken off the height:
    // a client height of 400 gives a panel of 359.
    EXPECT_EQ(panel->geometry(), QRect(0, 17, clientWidth / 2, clientHeight - 24 - 17));
    EXPECT_TRUE(memo->isVisible());
    // The pane begins 30 pixels below the top of the check box and keeps a margin of 5 at the
    // left, right and bottom, hence the 10 off the width.
    EXPECT_EQ(memo->geometry(),
              QRect(5, box->y() + 30, panel->width() - 10, panel->height() - (box->y() + 30) - 5));
    EXPECT_EQ(splitter->geometry(), QRect(panel->width(), 17, 3, panel->height()));

    // The odd growth of 101 makes the client width odd either before or after the resize, so the
    // rounding down of the half is tested too: 500 gives 250, and 601 gives 300.
    form->resize(form->width() + 101, form->height() + 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), Client()->width() / 2);
    EXPECT_EQ(panel->y() + panel->height(), Client()->height() - 24);
    EXPECT_EQ(memo->width(), panel->width() - 10);

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(Trace().TraceOn);
    EXPECT_EQ(panel->height(), 45);
    EXPECT_FALSE(memo->isVisible());
}

TEST_F(MainWindowTest, DraggingTheSplitterResizesThePaneButNotThePanelsHeight) {
    form->show();
    form->SetTrace(true);
    auto* panel = Child<QFrame>("TracePanel");
    auto* memo = Child<QPlainTextEdit>("TraceMemo");
    auto* splitter = Child<QWidget>("Splitter1");
    const int height = panel->height();
    const int width = panel->width();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 20));
    // Built by hand because QTest::mouseMove cannot say which buttons are held, and a drag needs
    // the left one down. The pointer goes from x = 1 to x = -59 in the splitter's own coordinates,
    // a move of 60 to the left.
    QMouseEvent move(QEvent::MouseMove, QPointF(1 - 60, 20), splitter->mapToGlobal(QPointF(1 - 60, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(1 - 60, 20));
    EXPECT_EQ(panel->width(), width - 60);
    EXPECT_EQ(panel->height(), height);
    EXPECT_EQ(memo->width(), width - 60 - 10);
    // The splitter stays at the panel's right edge, so its x equals the new panel width.
    EXPECT_EQ(splitter->x(), width - 60);
}

TEST_F(MainWindowTest, TracePaneKeepsTheLast500Lines) {
    for (int i = 1; i <= 501; ++i)
        WriteTraceLine("line " + std::to_string(i));
    const std::vector<std::string> lines = PaneLines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "line 501");
}

// The pane shows the newest line as lines come, also after the window was made small and
// large again, until the user scrolls away from the end; scrolled back there, it follows again.
TEST_F(MainWindowTest, TracePaneFollowsTheNewestLineUnlessTheUserScrolledAway) {
    form->show();
    form->SetTrace(true);
    auto* memo = Child<QPlainTextEdit>("TraceMemo");
    QScrollBar* bar = memo->verticalScrollBar();
    int written = 0;
    // The number runs on from call to call, which keeps the line texts distinct; topLine below
    // relies on that to recognise a line. Events are processed so that the scroll bar is up to
    // date before it is read.
    const auto write = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            WriteTraceLine("line " + std::to_string(++written));
        QCoreApplication::processEvents();
    };
    const auto atEnd = [&] { return bar->value() == bar->maximum(); };
    write(300);
    ASSERT_TRUE(atEnd());

    // Lines that come while the pane is a sliver or nothing at all.
    const QSize size = form->size();
    for (const QSize& small : {QSize(320, 160), QSize(100, 40)}) {
        form->resize(small);
        QCoreApplication::processEvents();
        write(100);
        form->resize(size);
        QCoreApplication::processEvents();
    }
    write(20);
    EXPECT_TRUE(atEnd()) << bar->value() << " of " << bar->maximum();

    bar->triggerAction(QAbstractSlider::SliderPageStepSub); // the user reads further up
    // Without this check the rest could pass with the pane still at its end, where following the
    // newest line is right.
    ASSERT_LT(bar->value(), bar->maximum());
    // The text at the top is compared, not the scroll value, because the pane is already full. By
    // now 520 lines have been written; 20 more push out the 20 oldest, so the same text sits 20
    // lines nearer the start.
    const auto topLine = [&] { return memo->cursorForPosition(QPoint(0, 0)).block().text(); };
    const QString reading = topLine();
    form->resize(320, 160);
    QCoreApplication::processEvents();
    form->resize(size);
    write(20);
    EXPECT_EQ(topLine(), reading); // the lines the user reads stay in view
    EXPECT_LT(bar->value(), bar->maximum());

    bar->triggerAction(QAbstractSlider::SliderToMaximum); // and back to the end
    write(20);
    EXPECT_TRUE(atEnd());
}

// Which view opens depends on x alone, and the left edges are not treated alike. If panels 1, 2
// and 3 began at 100, 200 and 300, a left click at 101 to 199 would open the elements and one at
// 200 to 299 the queues, while 100 itself and 300 onwards open nothing. Other buttons do nothing
// anywhere.
TEST_F(MainWindowTest, StatusBarClicksOpenTheViewsByPosition) {
    form->show();
    std::vector<std::string> opened;
    form->SetViewCommands([&] { opened.push_back("elements"); }, [&] { opened.push_back("queues"); });
    auto* bar = Child<StatusPanels>("OrvekStatusBar");
    struct ClickCase {
        Qt::MouseButton button;
        int panel; // the x is counted from where this panel begins
        int offset;
        const char* opens;
    };
    const int clock = form->StatusPanelLeft(1); // the clock panel's width
    const ClickCase cases[] = {{Qt::LeftButton, 0, 0, ""},         {Qt::LeftButton, 1, 0, ""},
                               {Qt::LeftButton, 1, 1, "elements"}, {Qt::LeftButton, 2, -1, "elements"},
                               {Qt::LeftButton, 2, 0, "queues"},   {Qt::LeftButton, 3, -1, "queues"},
                               {Qt::LeftButton, 3, 0, ""},         {Qt::LeftButton, 3, 40, ""},
                               {Qt::RightButton, 1, 50, ""},       {Qt::MiddleButton, 2, 50, ""}};
    for (const ClickCase& click : cases) {
        opened.clear();
        const int x = form->StatusPanelLeft(click.panel) + click.offset;
        QTest::mouseClick(bar, click.button, {}, QPoint(x, 12));
        // An empty string stands for no view opened. This looks at the first command alone; the
        // size check below catches a click that runs both.
        const std::string got = opened.empty() ? "" : opened.front();
        EXPECT_EQ(got, click.opens) << "x = " << x;
        EXPECT_LE(opened.size(), 1u);
    }
    // The clock panel holds the widest clock (18 digits before the decimals) whole.
    const QString widest = QStringLiteral("Time: 123456789012345678.99");
    // The 6 pixels are room beside the text, so the clock panel is sized by the font in use and
    // not by a fixed number.
    EXPECT_GE(clock, bar->fontMetrics().horizontalAdvance(widest) + 6) << clock;
}

// The reader fills in both counts and returns true to say that they can be shown. It is asked
// again whenever the window is shown or resized, replacing the design texts that stand there
// before the first showing.
TEST_F(MainWindowTest, ShowingTheWindowRewritesTheCountsAndTimeWhenTheRegistriesExist) {
    int elements = 7;
    form->SetCountReader([&](int& e, int& q) {
        e = elements;
        q = 3;
        return true;
    });
    form->show();
    EXPECT_EQ(form->StatusText(0), QStringLiteral("Time: 0.00"));
    EXPECT_EQ(form->StatusText(1), QStringLiteral("Elements: 7"));
    EXPECT_EQ(form->StatusText(2), QStringLiteral("Queues: 3"));
    // The reader captures `elements` by reference, so it gives 8 from here on; the resize is what
    // makes the status bar ask for it.
    elements = 8;
    form->resize(form->width() + 10, form->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusText(1), QStringLiteral("Elements: 8"));
}

} // namespace
} // namespace orvek::testing
