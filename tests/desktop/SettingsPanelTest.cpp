// The settings panel driven through the real window: a header click opens it (and
// interrupts a run), typed values are applied by OK in their order and written to the
// header, Cancel applies nothing; the trace file, the animation window's first placement and
// the message log switched from it. Each test works in a fresh temporary folder.

#include "GuiFixture.h"

#include <orvek/link/MessageLog.h>
#include "desktop/OrvekAnimationForm.h"
#include "desktop/SettingsPanel.h"

#include "../support/WorkingFolder.h"
#include "../support/WritableStatus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace orvek::testing {
namespace {

namespace fs = std::filesystem;

// Drives the panel by synthetic mouse and key events sent to the widgets of a shown main window,
// then reads the outcome from the run settings, the header texts and the files on disk. A typical
// test opens the panel with ClickSection, fills fields with TypeOver and closes it with ClickOK or
// ClickCancel. Several tests open it once more, since opening refills the fields and so shows what
// was really stored. Settings outlive one opening, so tests that loop over cases reset or
// overwrite them in each round. Tests that need a moving clock queue steps on the driver before
// StartAndRun; others set the clock directly.
class SettingsPanelTest : public GuiTest {
public:
    // The panel belongs to the form, which the base class must have made before this initializer
    // runs. The form is shown at once because the tests click on it and check visibility.
    SettingsPanelTest() : panel(form->Settings()) { form->show(); }

    QHeaderView* Header() const { return form->findChild<QHeaderView*>(QStringLiteral("HeaderControl1")); }
    // The click goes to the viewport, the widget that takes a header view's mouse events. Ten
    // pixels in from the left edge keeps it clear of the border, where a press could start a
    // resize instead.
    void ClickSection(int section) {
        QHeaderView* header = Header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    // Types `text` over what the field holds, as a user does.
    static void TypeOver(QLineEdit* field, const std::string& text) {
        // Backspace on the selection is needed for an empty `text`: keyClicks then sends nothing,
        // and the old content would stay.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    // Works on editable combo boxes only; for others lineEdit() is null.
    static void TypeOver(QComboBox* combo, const std::string& text) { TypeOver(combo->lineEdit(), text); }
    void ClickOK() { QTest::mouseClick(panel.OKButton(), Qt::LeftButton); }
    void ClickCancel() { QTest::mouseClick(panel.CancelButton(), Qt::LeftButton); }
    // Opens the panel, types the break time and the output, and presses OK.
    void Apply(const std::string& breakText, const std::string& output = "Screen") {
        // The address and both check boxes keep what the opening filled in, so OK applies those
        // again too. If the break text is refused, the panel is still open on return.
        ClickSection(1);
        TypeOver(panel.BreakEdit(), breakText);
        TypeOver(panel.OutputCombo(), output);
        ClickOK();
    }
    // Returns copies, so a list taken before an action can be compared with one taken after it.
    std::vector<std::string> Headers() const {
        std::vector<std::string> texts;
        for (int i = 0; i < TOrvekForm::HeaderSectionCount; ++i)
            texts.push_back(form->HeaderText(i).toStdString());
        return texts;
    }

    // The tests name their files by relative paths, which land in this folder.
    WorkingFolder folder;
    // One panel object serves all openings, so this reference stays good when the panel is closed
    // and opened again.
    SettingsPanel& panel;
    RunDriver driver;
};

// The first part checks the untouched defaults through each section in turn, the second that an
// opening reads the current settings instead of keeping the earlier field contents.
TEST_F(SettingsPanelTest, AnyHeaderSectionOpensThePanelFilledFromTheRunSettings) {
    EXPECT_FALSE(panel.isVisible());
    const std::pair<const char*, const char*> labels[] = {
        {"Label1", "Settings"}, {"Label2", "ServerAddress"}, {"Label3", "Break At"}, {"Label4", "Output to"}};
    for (const auto& [name, text] : labels)
        EXPECT_EQ(panel.findChild<QLabel*>(QString::fromLatin1(name))->text(), QString::fromLatin1(text));
    EXPECT_EQ(panel.AnimationCheckBox()->text(), QStringLiteral("Animation"));
    EXPECT_EQ(panel.MessageCheckBox()->text(), QStringLiteral("Message Log"));
    EXPECT_EQ(panel.OKButton()->objectName(), QStringLiteral("SettingOKButton"));
    EXPECT_EQ(panel.CancelButton()->objectName(), QStringLiteral("SettingsCancelButton"));
    EXPECT_EQ(panel.ServerAddressCombo()->itemText(1), QStringLiteral("LocalHost"));
    EXPECT_EQ(panel.OutputCombo()->itemText(0), QStringLiteral("Screen"));

    for (int section = 0; section < TOrvekForm::HeaderSectionCount; ++section) {
        SCOPED_TRACE(section);
        ClickSection(section);
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.ServerAddressCombo()->currentText(), QStringLiteral("None"));
        EXPECT_TRUE(panel.ServerAddressCombo()->isEnabled());
        // With no break time set the field is blank, not a number.
        EXPECT_EQ(panel.BreakEdit()->text(), QString());
        EXPECT_FALSE(panel.AnimationCheckBox()->isChecked());
        EXPECT_FALSE(panel.MessageCheckBox()->isChecked());
        // No server is set, so there is no traffic to log and the box cannot be ticked.
        EXPECT_FALSE(panel.MessageCheckBox()->isEnabled());
        EXPECT_EQ(panel.OutputCombo()->currentText(), QString());
        // Closes the panel, so that the next section's click has to open it again.
        ClickCancel();
        EXPECT_FALSE(panel.isVisible());
    }

    // Set behind the closed panel's back, so the values below can only come from the refill at
    // opening. The break time is written with two decimals: 12.5 becomes "12.50".
    SetServerAddress("simhost");
    SetBreakTime(12.5);
    Trace().OutputName = "run.trace";
    ClickSection(3);
    EXPECT_EQ(panel.ServerAddressCombo()->currentText(), QStringLiteral("simhost"));
    EXPECT_EQ(panel.BreakEdit()->text(), QStringLiteral("12.50"));
    EXPECT_TRUE(panel.MessageCheckBox()->isEnabled());
    EXPECT_EQ(panel.OutputCombo()->currentText(), QStringLiteral("run.trace"));
}

// Blanks around the address are dropped before it is compared or stored, while the case of a host
// name is kept: "  LocalHost " gives "LocalHost".
TEST_F(SettingsPanelTest, NoneInAnyCaseOrNothingMeansNoServerAndAnythingElseIsAHost) {
    struct AddressCase {
        const char* typed;
        const char* address;
        const char* section;
        const char* shownNextTime;
    };
    // The stored form of no server is the empty string; "None" is only how the panel shows it.
    // "nonesuch" makes sure the whole word is compared, not its first four letters.
    const AddressCase cases[] = {
        {"none", "", "ServerAddress: ", "None"},
        {" NoNe\t", "", "ServerAddress: ", "None"},
        {"", "", "ServerAddress: ", "None"},
        {"  LocalHost ", "LocalHost", "ServerAddress: LocalHost", "LocalHost"},
        {"10.0.0.7", "10.0.0.7", "ServerAddress: 10.0.0.7", "10.0.0.7"},
        {"nonesuch", "nonesuch", "ServerAddress: nonesuch", "nonesuch"},
    };
    for (const AddressCase& entry : cases) {
        SCOPED_TRACE(entry.typed);
        ClickSection(0);
        TypeOver(panel.ServerAddressCombo(), entry.typed);
        ClickOK();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(GetServerAddress(), entry.address);
        EXPECT_EQ(form->HeaderText(0).toStdString(), entry.section);
        EXPECT_EQ(form->HeaderServerAddress(), entry.address); // what Start takes
        // Opened again to see the stored address turned back into text, where "" must come out as
        // "None".
        ClickSection(0);
        EXPECT_EQ(panel.ServerAddressCombo()->currentText().toStdString(), entry.shownNextTime);
        ClickCancel();
    }
}

// The box follows the text while it is being edited, without waiting for OK, and uses the same
// reading of blanks and case as OK does.
TEST_F(SettingsPanelTest, TheMessageLogBoxIsEnabledOnlyWhileAHostIsTyped) {
    ClickSection(0);
    QComboBox* combo = panel.ServerAddressCombo();
    QCheckBox* box = panel.MessageCheckBox();
    EXPECT_FALSE(box->isEnabled());
    TypeOver(combo, "s");
    EXPECT_TRUE(box->isEnabled());
    TypeOver(combo, " ");
    EXPECT_FALSE(box->isEnabled());
    TypeOver(combo, "nOnE");
    EXPECT_FALSE(box->isEnabled());
    // Picking from the list changes the text without typing, and the box has to follow that as
    // well.
    TypeOver(combo, "None");
    QTest::keyClick(combo, Qt::Key_Down); // the list's next item, "LocalHost"
    EXPECT_EQ(combo->currentText(), QStringLiteral("LocalHost"));
    EXPECT_TRUE(box->isEnabled());
}

// Three results can differ for one input: the stored number, the header, which repeats the typed
// text without its outer blanks, and the refilled field, which formats the number. "1e3" is stored
// as 1000, shown as "Break: 1e3" and comes back as "1000.00".
TEST_F(SettingsPanelTest, BreakTimeIsSetAsTypedAndTheHeaderShowsItOnlyWhenNotBeforeTheClock) {
    struct BreakCase {
        double clock;
        const char* typed;
        double breakTime;
        const char* section;
        const char* shownNextTime;
    };
    // The comparison with the clock decides only what the header shows. With the clock at 0, -3 is
    // stored but the header stays blank, just as 20 does at clock 50.
    const BreakCase cases[] = {
        {0, "100", 100, "Break: 100", "100.00"}, {0, "  7.5 ", 7.5, "Break: 7.5", "7.50"},
        {0, "", NoTime, "Break: ", ""},          {0, "   ", NoTime, "Break: ", ""},
        {50, "20", 20, "Break: ", "20.00"},   // before the clock: passed on, not shown
        {50, "50", 50, "Break: 50", "50.00"}, // at the clock: not before it
        {0, "-3", -3, "Break: ", "-3.00"},       {0, "1e3", 1000, "Break: 1e3", "1000.00"},
    };
    for (const BreakCase& entry : cases) {
        SCOPED_TRACE(entry.typed);
        // Moves the clock without a run, so each case can choose its own time.
        orvek::testing::WritableStatus().Clock = entry.clock;
        // 999 is none of the expected values, so a case in which OK left the break time alone
        // would fail, the blank ones included.
        SetBreakTime(999);
        Apply(entry.typed);
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(GetBreakTime(), entry.breakTime);
        EXPECT_EQ(form->HeaderText(1).toStdString(), entry.section);
        ClickSection(1);
        EXPECT_EQ(panel.BreakEdit()->text().toStdString(), entry.shownNextTime);
        ClickCancel();
    }
}

// OK works in steps: the address comes first, then the break time. A refused break time stops it
// there, so the address stays applied while output and animation are left as they were.
TEST_F(SettingsPanelTest, ABreakTimeThatIsNoNumberKeepsThePanelOpenAndAppliesNothingAfterTheAddress) {
    // The whole text must be a number: a valid start as in "12 h" or "1.2.3" is not enough, a
    // comma is no decimal point, and "nan" is refused too.
    for (const char* typed : {"abc", "1.2.3", "12 h", "nan", "1,5"}) {
        SCOPED_TRACE(typed);
        SetBreakTime(8);
        const std::vector<std::string> before = Headers();
        ClickSection(0);
        TypeOver(panel.ServerAddressCombo(), "simhost");
        TypeOver(panel.BreakEdit(), typed);
        TypeOver(panel.OutputCombo(), "trace.txt");
        panel.AnimationCheckBox()->click();
        // Must exist before OK is clicked, because it records the message box that opens during
        // the click.
        MessageBoxAnswers answers;
        ClickOK();
        EXPECT_EQ(answers.icons, std::vector<QMessageBox::Icon>{QMessageBox::Critical});
        EXPECT_EQ(answers.texts,
                  std::vector<std::string>{"\"" + std::string(typed) + "\" is not a valid number"});
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(GetServerAddress(), "simhost"); // the first step was done
        EXPECT_EQ(form->HeaderText(0), QStringLiteral("ServerAddress: simhost"));
        EXPECT_EQ(GetBreakTime(), 8);
        const std::vector<std::string> after = Headers();
        // Section 0 is left out, since the address step did change it; the sections from the break
        // time on must be equal.
        EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
                  std::vector<std::string>(before.begin() + 1, before.end()));
        EXPECT_FALSE(Trace().OutputToFile);
        EXPECT_FALSE(fs::exists("trace.txt"));
        EXPECT_EQ(form->AnimationForm(), nullptr);
        // Cancel does not take back the address that OK already applied, so it is cleared by hand
        // for the next round.
        ClickCancel();
        SetServerAddress("");
    }
}

TEST_F(SettingsPanelTest, ScreenInAnyCaseOrNothingSendsTheTraceToThePane) {
    for (const char* typed : {"screen", "SCREEN", " ScReEn ", "", "  "}) {
        SCOPED_TRACE(typed);
        // Starts each case from file output, so that the switch back to the pane has to happen.
        // The name is also normalized: whatever the spelling, "Screen" is stored.
        Trace().OutputToFile = true;
        Trace().OutputName = "elsewhere";
        Apply("", typed);
        EXPECT_FALSE(Trace().OutputToFile);
        EXPECT_EQ(Trace().OutputName, "Screen");
        EXPECT_EQ(form->HeaderText(2), QStringLiteral("Output: Screen"));
    }
}

TEST_F(SettingsPanelTest, AnExistingTraceFileKeepsItsContentAndTheRunsLinesAreAddedAtItsEnd) {
    std::ofstream("old.trace", std::ios::binary) << "an earlier run\n";
    // The blanks around the name must not become part of the file name. Pressing OK opens the file
    // but adds nothing to it yet.
    Apply("", " old.trace ");
    EXPECT_TRUE(Trace().OutputToFile);
    EXPECT_EQ(Trace().OutputName, "old.trace");
    EXPECT_EQ(form->HeaderText(2), QStringLiteral("Output: old.trace"));
    EXPECT_EQ(ReadWholeFile("old.trace"), "an earlier run\n");

    Apply("", "new.trace"); // made empty when it is not there
    EXPECT_EQ(ReadWholeFile("new.trace"), "");
    EXPECT_EQ(form->HeaderText(2), QStringLiteral("Output: new.trace"));
    ClickSection(2);
    EXPECT_EQ(panel.OutputCombo()->currentText(), QStringLiteral("new.trace"));
    // Choosing the first file again after another one must not empty it either; the run below
    // writes to this file.
    TypeOver(panel.OutputCombo(), "old.trace");
    ClickOK();

    form->SetTrace(true);
    Ticker("Ticker", 1.0, 2);
    driver.StartAndRun(*form);
    const std::string text = ReadWholeFile("old.trace");
    // rfind with position 0 can match only at the start, so this says that the earlier content
    // still comes first.
    ASSERT_EQ(text.rfind("an earlier run\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nWALL/        1.00  Ticker is current now\n"), std::string::npos) << text;
    // The trace goes to one place at a time: with a file chosen, the pane gets no lines.
    EXPECT_TRUE(PaneLines().empty());
}

// Unlike a bad break time, a bad output name does not stop OK: the output falls back to the
// screen, the later steps are done and the panel closes.
TEST_F(SettingsPanelTest, ATraceFileThatCannotBeOpenedIsRefusedWithAWarningAndTheRestIsApplied) {
    fs::create_directory("afolder");
    // Two ways to fail: a folder that is not there, which must not be created on the way, and a
    // name that is itself a folder.
    for (const char* name : {"missing/run.trace", "afolder"}) {
        SCOPED_TRACE(name);
        ClickSection(2);
        TypeOver(panel.BreakEdit(), "40");
        TypeOver(panel.OutputCombo(), name);
        // Set, not clicked: in the second round the animation is already on, and a click would
        // turn it off.
        panel.AnimationCheckBox()->setChecked(true);
        MessageBoxAnswers answers;
        ClickOK();
        EXPECT_EQ(answers.icons, std::vector<QMessageBox::Icon>{QMessageBox::Warning});
        EXPECT_EQ(answers.texts, std::vector<std::string>{"Error opening file " + std::string(name)});
        EXPECT_FALSE(Trace().OutputToFile);
        EXPECT_EQ(Trace().OutputName, "Screen");
        EXPECT_EQ(Headers(), (std::vector<std::string>{"ServerAddress: ", "Break: 40", "Output: Screen",
                                                       "Animation: On", "Message Log: Off"}));
        EXPECT_FALSE(panel.isVisible());
        ASSERT_NE(form->AnimationForm(), nullptr); // the steps after the output were done
    }
    EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(SettingsPanelTest, TheFirstAnimationPutsTheWindowsSideBySideAndLaterSwitchesOnlyHideAndShow) {
    const QRect screen = form->screen()->geometry();
    // Taken before the animation is switched on, because the placement changes the main window's
    // position and width but must leave its height alone.
    const int height = form->frameGeometry().height();
    ClickSection(3);
    panel.AnimationCheckBox()->click();
    ClickOK();
    EXPECT_TRUE(form->AnimationOn());
    EXPECT_EQ(form->HeaderText(3), QStringLiteral("Animation: On"));
    TOrvekAnimationForm* animation = form->AnimationForm();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->isVisible());
    // The main window becomes a strip 120 wide at the screen's top left, and the animation window
    // takes the rest. On a screen 800 wide that is 680, starting 120 from the left edge.
    EXPECT_EQ(form->frameGeometry(), QRect(screen.topLeft(), QSize(120, height)));
    EXPECT_EQ(animation->frameGeometry(),
              QRect(screen.left() + 120, screen.top(), screen.width() - 120, screen.height()));

    form->setGeometry(200, 150, 500, 380); // the user moves the main window
    const QRect placed = form->geometry();
    // Both windows are moved off their first places, so that a second placement would show in the
    // comparisons below.
    animation->move(300, 40);
    const QRect animationPlace = animation->geometry();
    ClickSection(3);
    EXPECT_TRUE(panel.AnimationCheckBox()->isChecked());
    panel.AnimationCheckBox()->click();
    ClickOK();
    EXPECT_FALSE(form->AnimationOn());
    EXPECT_EQ(form->HeaderText(3), QStringLiteral("Animation: Off"));
    EXPECT_FALSE(animation->isVisible());
    EXPECT_EQ(form->geometry(), placed);

    ClickSection(3);
    panel.AnimationCheckBox()->click();
    ClickOK();
    // Switching off hides the window without destroying it, so the pointer taken earlier is still
    // the form's window.
    EXPECT_EQ(form->AnimationForm(), animation); // the same window, not placed again
    EXPECT_TRUE(animation->isVisible());
    EXPECT_EQ(form->geometry(), placed);
    EXPECT_EQ(animation->geometry(), animationPlace);
}

TEST_F(SettingsPanelTest, TheMessageLogBoxStartsResumesAndStopsTheLog) {
    const std::string log = MessageLog::FileName();
    EXPECT_EQ(log, "desktop_tests.log");
    // Old content that must be gone after the start: a new log replaces the file, whereas a trace
    // file is added to.
    std::ofstream(log, std::ios::binary) << "an older log\r\n";
    ClickSection(4);
    // A host has to be typed first, since the box is disabled without one and the click would do
    // nothing.
    TypeOver(panel.ServerAddressCombo(), "LocalHost");
    panel.MessageCheckBox()->click();
    ClickOK();
    EXPECT_EQ(form->HeaderText(4), QStringLiteral("Message Log: On"));
    EXPECT_TRUE(LoggingOn());
    EXPECT_EQ(ReadWholeFile(log), "***0.00 start logging\r\n");

    // A later clock tells the lines of the next two OKs from the first: these carry 3.00, the
    // start carries 0.00.
    orvek::testing::WritableStatus().Clock = 3;
    ClickSection(4);
    EXPECT_TRUE(panel.MessageCheckBox()->isChecked());
    ClickOK(); // each OK with the box ticked resumes the log again
    ClickSection(4);
    panel.MessageCheckBox()->click();
    ClickOK();
    EXPECT_EQ(form->HeaderText(4), QStringLiteral("Message Log: Off"));
    EXPECT_FALSE(LoggingOn());
    // The exact text also shows that the log was resumed once, not started afresh, and that
    // unticking the box wrote the closing line.
    EXPECT_EQ(ReadWholeFile(log),
              "***0.00 start logging\r\n***3.00 resumes logging\r\n***3.00 stop logging\r\n");
    ClickSection(4);
    EXPECT_FALSE(panel.MessageCheckBox()->isChecked());
}

TEST_F(SettingsPanelTest, ALogFileThatCannotBeMadeIsAWarningAndTheHeaderSaysTheLogIsOff) {
    // A folder with the log's name makes it impossible to open a file there.
    fs::create_directory(MessageLog::FileName());
    ClickSection(4);
    TypeOver(panel.ServerAddressCombo(), "simhost");
    panel.MessageCheckBox()->click();
    MessageBoxAnswers answers;
    ClickOK();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.icons.front(), QMessageBox::Warning);
    EXPECT_NE(answers.texts.front().find("desktop_tests.log"), std::string::npos) << answers.texts.front();
    EXPECT_FALSE(LoggingOn());
    // The header reports whether the log is really on, not the state of the box that was ticked.
    EXPECT_EQ(form->HeaderText(4), QStringLiteral("Message Log: Off"));
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(SettingsPanelTest, CancelAndEscapeApplyNothing) {
    const std::vector<std::string> before = Headers();
    // Escape is sent to the window, not to a chosen widget, so where it arrives depends on the
    // focus.
    ShowAndFocus();
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ClickSection(0);
        // Each field is changed to something that OK would apply, so that a leak from any of them
        // shows up below.
        TypeOver(panel.ServerAddressCombo(), "simhost");
        TypeOver(panel.BreakEdit(), "30");
        TypeOver(panel.OutputCombo(), "cancelled.trace");
        panel.AnimationCheckBox()->setChecked(true);
        panel.MessageCheckBox()->setChecked(true);
        if (escape)
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape); // to the field with the focus
        else
            ClickCancel();
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(Headers(), before);
        EXPECT_EQ(GetServerAddress(), "");
        EXPECT_EQ(GetBreakTime(), NoTime);
        EXPECT_FALSE(Trace().OutputToFile);
        EXPECT_FALSE(fs::exists("cancelled.trace"));
        EXPECT_EQ(form->AnimationForm(), nullptr);
        EXPECT_FALSE(LoggingOn());
        EXPECT_EQ(QApplication::focusWidget(), form); // the space key interrupts again
    }
}

// The steps are only queued here and run in order inside StartAndRun; a step with a condition
// waits until it holds. The locals are captured by reference and carry values from one step to the
// next.
TEST_F(SettingsPanelTest, OpeningThePanelInterruptsTheRunAndNeitherOKNorCancelResumesIt) {
    Ticker("Ticker", 1.0);
    std::uint64_t held = 0;
    double breakAt = -1;
    driver
        .Then(
            "open the panel during the run",
            [&] {
                ClickSection(1);
                EXPECT_TRUE(panel.isVisible());
                EXPECT_EQ(GetRunState(), rsInterrupted);
                EXPECT_TRUE(Item("ResumeItem")->isEnabled());
                EXPECT_FALSE(Item("InterruptItem")->isEnabled());
                EXPECT_FALSE(panel.ServerAddressCombo()->isEnabled()); // the run has started
                // The activation count at the interruption; while the run stands still it must not
                // grow, which the two later steps check after 30 rounds each.
                held = ActivationCount();
                // Typing into the locked field must have no effect. OK then leaves the address
                // empty and writes the header as "Server Address:", with a space and without a
                // value.
                TypeOver(panel.ServerAddressCombo()->lineEdit(), "simhost");
                // Five time units ahead, so the resumed run has some way to go. It is typed as a
                // whole number, so the exact comparison in the last step relies on the clock being
                // whole here: at 2 the text is "7".
                breakAt = Now() + 5;
                TypeOver(panel.BreakEdit(), std::to_string(static_cast<int>(breakAt)));
                ClickOK();
                EXPECT_FALSE(panel.isVisible());
                EXPECT_EQ(GetServerAddress(), "");
                EXPECT_EQ(form->HeaderText(0), QStringLiteral("Server Address:"));
            },
            [] { return ActivationCount() >= 3; })
        .Rounds(30)
        .Then("OK left the run interrupted; Cancel too",
              [&] {
                  EXPECT_EQ(ActivationCount(), held);
                  EXPECT_EQ(GetRunState(), rsInterrupted);
                  ClickSection(0);
                  ClickCancel();
              })
        .Rounds(30)
        .Then("resume up to the break time",
              [&] {
                  EXPECT_EQ(ActivationCount(), held);
                  EXPECT_EQ(GetRunState(), rsInterrupted);
                  Item("ResumeItem")->trigger();
              })
        .Then(
            "the break time interrupts the run and clears its header",
            [&] {
                // The run stops exactly at the break time, not at the first event after it, and
                // the header no longer shows a time that has been used up.
                EXPECT_EQ(Now(), breakAt);
                EXPECT_EQ(form->HeaderText(1), QStringLiteral("Break: "));
                // Quit comes before Resume, so that the run does not simply go on once it is let
                // loose.
                Item("QuitItem")->trigger();
                Item("ResumeItem")->trigger();
            },
            [] { return GetRunState() == rsInterrupted; });
    driver.StartAndRun(*form);
    // A step whose condition never came true would skip its checks silently; this makes it a
    // failure and names the step.
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

// The lock on the address depends on more than the Start command: choosing step mode is enough,
// and what is typed afterwards is ignored in the same way as during a run.
TEST_F(SettingsPanelTest, StepModeBeforeStartAlreadyLocksTheServerAddress) {
    form->SetStepMode(true);
    ClickSection(0);
    EXPECT_FALSE(panel.ServerAddressCombo()->isEnabled());
    // Step mode counts as a run that goes on: opening the panel interrupts it.
    EXPECT_EQ(GetRunState(), rsInterrupted);
    EXPECT_TRUE(Item("ResumeItem")->isEnabled());
    TypeOver(panel.ServerAddressCombo()->lineEdit(), "simhost");
    ClickOK();
    EXPECT_EQ(GetServerAddress(), "");
    EXPECT_EQ(form->HeaderText(0), QStringLiteral("Server Address:"));
}

TEST_F(SettingsPanelTest, ThePanelFitsTheWindowBesideTheTracePanel) {
    // The trace panel takes part of the window, which leaves the settings panel the least room.
    form->SetTrace(true);
    ClickSection(0);
    QWidget* client = form->centralWidget();
    const QRect area = panel.geometry();
    EXPECT_TRUE(client->rect().contains(area))
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    const QRect trace = form->findChild<QWidget*>(QStringLiteral("TracePanel"))->geometry();
    // The panel may cover neither the trace panel nor the header, which has to stay clickable.
    EXPECT_FALSE(area.intersects(trace));
    EXPECT_GE(area.top(), Header()->geometry().bottom());
    for (QWidget* control : panel.findChildren<QWidget*>()) {
        // Only direct children are measured, because geometry() is relative to the parent: the
        // line edit inside a combo box has coordinates of the combo box. Hidden controls take no
        // room and are skipped.
        if (!control->isVisibleTo(&panel) || control->parentWidget() != &panel) continue;
        EXPECT_TRUE(panel.rect().contains(control->geometry())) << control->objectName().toStdString();
        // A control narrower than its minimum hint would cut off its text. A widget without a hint
        // reports -1 and passes.
        EXPECT_GE(control->width(), control->minimumSizeHint().width())
            << control->objectName().toStdString();
    }
}

} // namespace
} // namespace orvek::testing
