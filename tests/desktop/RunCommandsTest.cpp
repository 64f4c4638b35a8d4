// Runs driven through the real window: Start, Interrupt, Resume, Quit, step mode with the
// step button, the space key, break times, tracing, and closing the window at every moment.

#include "GuiFixture.h"

#include <orvek/kernel/TextFormat.h>
#include <orvek/library/EventCallback.h>
#include "desktop/OrvekAnimationForm.h"
#include "views/ElementForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <ostream>

namespace orvek::testing {
namespace {

// The members are public because the script functions in the case tables further down are not
// members, yet call them on the fixture they are handed.
class RunCommandsTest : public GuiTest {
public:
    // findChild searches all descendants and gives null unless both the type and the object name
    // match, so a name passed here must be the one the window sets.
    template <class T> T* Child(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    // Looks the target up as a plain QWidget, so one call serves check boxes and tool buttons
    // alike, and sends a real press and release instead of calling a slot.
    void Click(const char* name) { QTest::mouseClick(Child<QWidget>(name), Qt::LeftButton); }
    // Quit has no parameter: it is expected to be enabled at each of these checks, even after the
    // run has ended.
    void ExpectMenu(bool start, bool interrupt, bool resume) {
        EXPECT_EQ(Item("StartItem")->isEnabled(), start);
        EXPECT_EQ(Item("InterruptItem")->isEnabled(), interrupt);
        EXPECT_EQ(Item("ResumeItem")->isEnabled(), resume);
        EXPECT_TRUE(Item("QuitItem")->isEnabled());
    }
    // A test queues its steps here first; they are carried out in order while StartAndRun or
    // ExecWithStart is busy. A step with a condition waits until it holds. Checking Finished
    // afterwards matters, since the expectations inside a step that never came due were not tested
    // at all.
    RunDriver driver;
};

TEST_F(RunCommandsTest, StepModeLetsExactlyOneEventHappenPerClickOfTheStepButton) {
    form->show();
    Click("StepModeCheckBox");
    EXPECT_TRUE(form->StepOn());
    EXPECT_EQ(GetRunState(), rsStepping); // also before Start
    EXPECT_TRUE(Child<QToolButton>("StepButton")->isVisible());
    // Ten holds of 1.0 make eleven events: the start at 0 and one at the end of each hold.
    Ticker("Ticker", 1.0, 10);

    // The rounds of message processing give the run time to go wrong: an event that happened
    // without a click would show in the count.
    driver.Rounds(20)
        .Then("the run waits for the first click",
              [&] {
                  EXPECT_EQ(ActivationCount(), 0u);
                  Click("StepButton");
              })
        .Rounds(30)
        .Then("one event for the first click",
              [&] {
                  EXPECT_EQ(ActivationCount(), 1u);
                  EXPECT_EQ(GetRunState(), rsStepping);
                  Click("StepButton");
              })
        .Rounds(30)
        .Then("one event for the second click; step mode off lets the run go on", [&] {
            EXPECT_EQ(ActivationCount(), 2u);
            // The first click let the start at 0 happen, the second the end of the first hold,
            // hence 1.0.
            EXPECT_EQ(Now(), 1.0);
            // The nine events that remain must now follow without a click, which the total of 11
            // after the run confirms.
            Click("StepModeCheckBox");
            EXPECT_FALSE(Child<QToolButton>("StepButton")->isVisible());
        });
    // Returns once the run is over, so the steps may hold references to local variables of the
    // test.
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
    EXPECT_EQ(ActivationCount(), 11u); // the start and ten holds, without more clicks
    EXPECT_EQ(GetRunState(), rsEnded);
}

TEST_F(RunCommandsTest, InterruptAndResumeSwitchTheMenuAndQuitEndsTheRunAtTheClock) {
    form->show();
    // Without a count the ticker goes on for ever, so only Quit can end this run.
    Ticker("Ticker", 1.0);
    std::uint64_t held = 0;
    // No clock is ever negative, so the comparison after the run fails if the quit step did not
    // happen.
    double quitAt = -1;
    driver
        .Then(
            "interrupt",
            [&] {
                ExpectMenu(false, true, false);
                const double clock = Now();
                form->GoStartSimulation(); // nested: must not start the dispatcher again
                EXPECT_EQ(Now(), clock);
                Item("InterruptItem")->trigger();
                ExpectMenu(false, false, true);
                EXPECT_EQ(GetRunState(), rsInterrupted);
                // Taken after the interrupt; 30 rounds later the count must still be the same,
                // which shows that the run really stands still and not only that the state says
                // so.
                held = ActivationCount();
            },
            [] { return ActivationCount() >= 3; })
        .Rounds(30)
        .Then("the run holds until Resume",
              [&] {
                  EXPECT_EQ(ActivationCount(), held);
                  EXPECT_EQ(GetRunState(), rsInterrupted);
                  Item("ResumeItem")->trigger();
                  ExpectMenu(false, true, false);
                  EXPECT_EQ(GetRunState(), rsRunning);
              })
        .Then(
            "quit",
            [&] {
                quitAt = Now();
                Item("QuitItem")->trigger();
            },
            [&] { return ActivationCount() >= held + 3; });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
    EXPECT_EQ(GetRunState(), rsEnded);
    // Quit sets the end at the current clock, so the ticker's next event, up to 1.0 later, must
    // not move the clock any more.
    EXPECT_EQ(Now(), quitAt);
    // An ended run offers neither Interrupt nor Resume, and Start never comes back.
    ExpectMenu(false, false, false);
    // The state and the menu must stay as they are even when the action is triggered from code
    // after the end.
    Item("InterruptItem")->trigger();
    EXPECT_EQ(GetRunState(), rsEnded);
    ExpectMenu(false, false, false);
}

TEST_F(RunCommandsTest, StepModeOffWhileInterruptedLetsTheRunGoOnAndTheMenuSaysSo) {
    form->show();
    Ticker("Ticker", 0.5);
    driver
        .Then(
            "interrupt", [&] { Item("InterruptItem")->trigger(); }, [] { return ActivationCount() >= 3; })
        .Then("step mode on and off",
              [&] {
                  ExpectMenu(false, false, true);
                  // Switching step mode on and off replaces the interrupted state, so the run goes
                  // on without Resume. The menu has to follow, although none of its own items was
                  // used.
                  form->SetStepMode(true);
                  form->SetStepMode(false);
                  EXPECT_EQ(GetRunState(), rsRunning);
                  ExpectMenu(false, true, false);
              })
        .Then(
            "interrupt again from the menu", [&] { Item("InterruptItem")->trigger(); },
            [] { return ActivationCount() >= 10; })
        .Then("quit", [&] {
            // This second interrupt was made only after at least ten events, so the run did move
            // on after step mode was switched off.
            EXPECT_EQ(GetRunState(), rsInterrupted);
            Item("QuitItem")->trigger();
            // Quit alone leaves an interrupted run standing; Resume lets it reach its end.
            Item("ResumeItem")->trigger();
        });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

TEST_F(RunCommandsTest, ASpacePressedWhileInterruptedDoesNotInterruptAgainAfterResume) {
    ShowAndFocus();
    Ticker("Ticker", 0.5);
    std::uint64_t resumedAt = 0;
    driver
        .Then(
            "interrupt", [&] { QTest::keyClick(form->windowHandle(), Qt::Key_Space); },
            [] { return ActivationCount() >= 3; })
        .Then(
            "space again while interrupted, then Resume",
            [&] {
                // This key press comes while there is nothing to interrupt. It must be dropped and
                // not kept for later, or the run would stop again right after Resume.
                QTest::keyClick(form->windowHandle(), Qt::Key_Space);
                resumedAt = ActivationCount();
                Item("ResumeItem")->trigger();
            },
            [] { return GetRunState() == rsInterrupted; })
        .Then(
            "the run goes on",
            [&] {
                // The condition asks for five more events after Resume. A remembered space would
                // stop the count before that, and the step would stay pending.
                EXPECT_EQ(GetRunState(), rsRunning);
                Item("QuitItem")->trigger();
            },
            [&] { return ActivationCount() >= resumedAt + 5; });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

TEST_F(RunCommandsTest, SpaceKeyInterruptsAtTheClockWhileTheWindowItselfHasTheFocus) {
    ShowAndFocus();
    Ticker("Ticker", 0.5);
    auto* memo = Child<QPlainTextEdit>("TraceMemo");
    double pressedAt = -1;
    std::uint64_t count = 0;
    driver
        .Then(
            "press space",
            [&] {
                // Clock and count are noted before the key is sent, so that the next step can show
                // that not one further event happened between the press and the interrupt.
                pressedAt = Now();
                count = ActivationCount();
                // Sent to the native window and not to a widget, so Qt passes the key to whichever
                // widget has the focus, as it does for a user. The test depends on this when the
                // focus moves to the trace pane.
                QTest::keyClick(form->windowHandle(), Qt::Key_Space);
            },
            [] { return ActivationCount() >= 4; })
        .Then(
            "interrupted at the clock of the key press",
            [&] {
                EXPECT_EQ(Now(), pressedAt);
                EXPECT_EQ(ActivationCount(), count);
                ASSERT_FALSE(PaneLines().empty());
                // The notice is written although trace is still off at this point.
                EXPECT_EQ(PaneLines().back(), ClockText12(pressedAt) + " *** Interrupt ***");
                ExpectMenu(false, false, true);
                // With trace on the pane can take the focus; a space typed there does nothing.
                form->SetTrace(true);
                memo->setFocus();
                Item("ResumeItem")->trigger();
                // Counted anew from Resume, so the next step waits for two more events and types
                // its space into a run that is certainly moving.
                count = ActivationCount();
            },
            [] { return GetRunState() == rsInterrupted; })
        .Then(
            "space in the trace pane",
            [&] {
                EXPECT_EQ(QApplication::focusWidget(), memo);
                QTest::keyClick(form->windowHandle(), Qt::Key_Space);
            },
            [&] { return ActivationCount() >= count + 2; })
        .Rounds(30)
        .Then("other keys do nothing either",
              [&] {
                  // Thirty rounds after the space in the pane the run is still going, so that key
                  // did not reach the interrupt.
                  EXPECT_EQ(GetRunState(), rsRunning);
                  // The focus goes back to the form, where a space would interrupt; otherwise the
                  // next two keys would prove nothing about the form.
                  form->setFocus();
                  QTest::keyClick(form->windowHandle(), Qt::Key_A);
                  QTest::keyClick(form->windowHandle(), Qt::Key_Return);
              })
        .Rounds(30)
        .Then("quit", [&] {
            EXPECT_EQ(GetRunState(), rsRunning);
            Item("QuitItem")->trigger();
        });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

TEST_F(RunCommandsTest, BreakTimeInterruptsAtItsTimeAndWritesTheNoticeWithTraceOff) {
    form->show();
    // The break lies between the events at 5 and 6, so the clock has to stop at a time at which no
    // event is due.
    SetBreakTime(5.5);
    Ticker("Ticker", 1.0);
    driver
        .Then(
            "at the break",
            [&] {
                EXPECT_EQ(Now(), 5.5);
                EXPECT_EQ(ActivationCount(), 6u); // 0 to 5
                // The interrupt notice is the only line, since trace is off: the events before the
                // break left none.
                EXPECT_EQ(PaneLines(), std::vector<std::string>{"        5.50 *** Interrupt ***"});
                // Once the break is reached, the header shows its label without a time.
                EXPECT_EQ(form->HeaderText(1), QStringLiteral("Break: "));
                ExpectMenu(false, false, true);
                Item("QuitItem")->trigger();
            },
            [] { return GetRunState() == rsInterrupted; })
        .Rounds(30)
        .Then("an interrupted run ends only after Resume", [&] {
            // Quit was triggered 30 rounds ago, yet the run still stands where it was.
            EXPECT_EQ(GetRunState(), rsInterrupted);
            Item("ResumeItem")->trigger();
        });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 5.5);
    // The stop time was set at 5.5, so after Resume the event due at 6 no longer happens.
    EXPECT_EQ(ActivationCount(), 6u);
    EXPECT_FALSE(Trace().TraceOn);
}

TEST_F(RunCommandsTest, TraceShowsIsCurrentNowLinesAndTheStatusTimeMovesBySteps) {
    form->show();
    QTest::mouseClick(Child<QCheckBox>("TraceCheckBox"), Qt::LeftButton);
    std::vector<QString> seen; // the status time at each activation
    // The script runs inside the simulation as a process, so it goes through CallOnMainStack to
    // read the window.
    auto note = [&] { CallOnMainStack([&] { seen.push_back(form->StatusText(0)); }); };
    auto clock = std::make_unique<Scripted>("Clock", [&](Scripted&) {
        // The holds put the activations at 0, 0.5, 1.2 and 1.9. The status bar does not follow
        // each one: at 0.5 it still shows 0.00, and at 1.9 still 1.20.
        for (double hold : {0.5, 0.7, 0.7}) {
            note();
            Hold(hold);
        }
        note();
    });
    // Has to come before the move below, which leaves this pointer empty.
    clock->ScheduleProcess(0);
    elements.push_back(std::move(clock));
    driver.StartAndRun(*form);
    EXPECT_EQ(seen, (std::vector<QString>{"Time: 0.00", "Time: 0.00", "Time: 1.20", "Time: 1.20"}));
    // Each activation gives one line when the process becomes current and one for its hold, with
    // the time at which the hold ends: at 0.50 a hold of 0.7 is written as 1.20. The last
    // activation does not hold, so there are seven lines and not eight.
    const std::vector<std::string> expected = {
        "WALL/        0.00  Clock is current now", "        0.00 Clock holds until       0.50",
        "WALL/        0.50  Clock is current now", "        0.50 Clock holds until       1.20",
        "WALL/        1.20  Clock is current now", "        1.20 Clock holds until       1.90",
        "WALL/        1.90  Clock is current now"};
    EXPECT_EQ(PaneLines(), expected);
}

// Closing the window at any moment ends the run first and then the program's event loop.
struct CloseCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    bool stepMode;
    bool endsByItself; // the model ends after 8 ticks; otherwise it ticks until the close
    // Steps that bring the run to the moment and close the window; `closedAt` gets the clock.
    std::function<void(RunCommandsTest&, RunDriver&, double& closedAt)> script;
};

// GoogleTest finds this by argument lookup; without it a failure would print the bytes of the
// struct instead of the case's name.
void PrintTo(const CloseCase& moment, std::ostream* out) {
    *out << moment.name;
}

class ClosingTest : public RunCommandsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, EndsTheRunAtTheClockAndThenTheProgram) {
    form->show();
    // Rounds of message processing come once a millisecond, not once per event: a model that
    // should still run when the window closes must not end by itself first.
    Ticker("Ticker", 1.0, GetParam().endsByItself ? 8 : -1);
    if (GetParam().stepMode) form->SetStepMode(true);
    // Stays -1 if the script never gets to its close, and then the comparison with the clock
    // fails.
    double closedAt = -1;
    // Only queues the steps. They run inside the next call, which is why they may keep a reference
    // to closedAt.
    GetParam().script(*this, driver, closedAt);
    // Unlike StartAndRun this runs the program's event loop as well; the result 0 is its exit code
    // after the close has ended it.
    EXPECT_EQ(driver.ExecWithStart(*form), 0) << "waiting for: " << driver.Pending();
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(form->RunInProgress());
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), closedAt);
    // Only the Interrupted case opens the element view; in the others there may be none to check.
    if (views.ElementForm()) {
        EXPECT_FALSE(views.ElementForm()->isVisible()); // the other windows close with it
    }
}

// The answer to a close depends on the moment: a running model refuses the first request and keeps
// the window until the run is over, while an interrupted, stepping or ended one accepts it at
// once. The test body then expects the same final state of them all.
const CloseCase closeCases[] = {
    {"Running", false, false,
     [](RunCommandsTest& t, RunDriver& d, double& at) {
         d.Then(
             "close while running",
             [&t, &at] {
                 at = Now();
                 EXPECT_FALSE(t.form->close()); // refused: the run ends first
                 EXPECT_TRUE(t.form->CloseRequested());
                 EXPECT_TRUE(t.form->isVisible());
                 // The refused request has already set the stop time to the current clock, so no
                 // later event can happen before the window goes.
                 EXPECT_EQ(GetStopTime(), at);
             },
             [] { return ActivationCount() >= 3; });
     }},
    {"RunningClosedTwice", false, false,
     [](RunCommandsTest& t, RunDriver& d, double& at) {
         d.Then(
             "close twice while running",
             [&t, &at] {
                 at = Now();
                 EXPECT_FALSE(t.form->close());
                 EXPECT_TRUE(t.form->close()); // the second request is accepted at once
                 EXPECT_FALSE(t.form->isVisible());
                 // The window is hidden before the run is over, so the run must still come to its
                 // end without it; the test body checks that it does.
                 EXPECT_TRUE(t.form->RunInProgress());
             },
             [] { return ActivationCount() >= 3; });
     }},
    {"Interrupted", false, false,
     [](RunCommandsTest& t, RunDriver& d, double& at) {
         d.Then(
              "interrupt", [&t] { t.Item("InterruptItem")->trigger(); },
              [] { return ActivationCount() >= 3; })
             .Rounds(10)
             .Then("close while interrupted, with the element view open", [&t, &at] {
                 // Opened so that the test body can check that a second window closes along with
                 // the main one.
                 t.views.ShowElements();
                 EXPECT_TRUE(t.views.ElementForm()->isVisible());
                 at = Now();
                 EXPECT_TRUE(t.form->close()); // accepted; the run resumes to its end
                 EXPECT_FALSE(t.form->isVisible());
             });
     }},
    {"Stepping", true, false,
     [](RunCommandsTest& t, RunDriver& d, double& at) {
         d.Rounds(10)
             .Then("one step", [&t] { QTest::mouseClick(t.Child<QWidget>("StepButton"), Qt::LeftButton); })
             .Then(
                 "close while stepping",
                 [&t, &at] {
                     // The condition holds once the clicked event has happened and the run waits
                     // for the next click, so the close meets a run that stands still between two
                     // steps.
                     at = Now();
                     EXPECT_TRUE(t.form->close());
                 },
                 [] { return ActivationCount() == 1 && !Status().Proceed; });
     }},
    {"Ended", false, true,
     [](RunCommandsTest& t, RunDriver& d, double& at) {
         d.Then(
             "close after the end",
             [&t, &at] {
                 // The eight holds of 1.0 have ended the run at 8.0. The condition also waits for
                 // RunInProgress to turn false, because the ended state alone does not say that
                 // the run has been left.
                 at = Now();
                 EXPECT_TRUE(t.form->close());
             },
             [&t] { return GetRunState() == rsEnded && !t.form->RunInProgress(); });
     }},
};

INSTANTIATE_TEST_SUITE_P(AtEveryMoment, ClosingTest, ::testing::ValuesIn(closeCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(RunCommandsTest, QuitBeforeStartEndsTheLaterRunAtOnceAtTimeZero) {
    form->show();
    Ticker("Ticker", 1.0);
    // With no run yet the clock is 0, so the stop time becomes 0.0. The later run ends there
    // before any event, even the ticker's start, which is due at that same time.
    Item("QuitItem")->trigger();
    EXPECT_EQ(GetStopTime(), 0.0);
    driver.StartAndRun(*form);
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 0.0);
    EXPECT_EQ(ActivationCount(), 0u);
}

TEST_F(RunCommandsTest, ClosingBeforeStartEndsTheProgramWithoutARun) {
    form->show();
    Ticker("Ticker", 1.0);
    // The close has to happen inside the event loop: one made before exec could not end a loop
    // that had not begun.
    QTimer::singleShot(0, form, [this] { EXPECT_TRUE(form->close()); });
    QTimer limit;
    limit.setSingleShot(true);
    // If the close does not end the loop, this does after ten seconds, with -1, so that the test
    // fails instead of hanging.
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(form->isVisible());
    // Start after the close does nothing.
    form->GoStartSimulation();
    EXPECT_EQ(ActivationCount(), 0u);
    EXPECT_EQ(GetRunState(), rsIdle);
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

TEST_F(RunCommandsTest, AnimationWindowShowsTheClockOfTheRunWhileItIsShown) {
    form->show();
    form->ShowAnimation(true);
    ASSERT_NE(form->AnimationForm(), nullptr);
    // Without pacing the run does not wait for real time to pass between its events.
    form->AnimationForm()->TrackBar()->setValue(AnimationPacer::Unpaced);
    EXPECT_TRUE(form->AnimationForm()->isVisible());
    Ticker("Ticker", 1.5, 4);
    driver.StartAndRun(*form);
    // Frames come at most once per display frame, but the last one due is drawn at the end:
    // the event at 6.00 (four holds of 1.5).
    EXPECT_EQ(form->AnimationForm()->AnimationText(), "6.00 ");

    form->ShowAnimation(false);
    EXPECT_FALSE(form->AnimationForm()->isVisible());
    EXPECT_FALSE(form->RefreshAnimation("7.00 ")); // hidden: nothing to refresh
}

TEST_F(RunCommandsTest, AnimationFramesLeaveTheFocusSoThatSpaceStillInterrupts) {
    form->show();
    form->ShowAnimation(true);
    form->AnimationForm()->TrackBar()->setValue(AnimationPacer::Unpaced);
    // Showing the animation window may have taken the focus, and the key press below needs it on
    // the form.
    ShowAndFocus(); // the user goes back to the main window
    ASSERT_TRUE(form->AnimationForm()->isVisible());
    Ticker("Ticker", 0.5);
    double pressedAt = -1;
    driver
        .Then(
            "frames drawn, the focus where it was; press space",
            [&] {
                // By now at least 20 events have passed with the animation shown. Drawing its
                // frames must not have activated that window, or the space would go there.
                EXPECT_EQ(QApplication::activeWindow(), form);
                EXPECT_EQ(QApplication::focusWidget(), form);
                EXPECT_FALSE(form->AnimationForm()->AnimationText().empty());
                pressedAt = Now();
                QTest::keyClick(form->windowHandle(), Qt::Key_Space);
            },
            [] { return ActivationCount() >= 20; })
        .Then(
            "interrupted at the clock of the key press",
            [&] {
                EXPECT_EQ(Now(), pressedAt);
                EXPECT_EQ(QApplication::focusWidget(), form);
                // Quit comes first so that the stop time is set before Resume lets the run go on;
                // it then ends at this clock.
                Item("QuitItem")->trigger();
                Item("ResumeItem")->trigger();
            },
            [] { return GetRunState() == rsInterrupted; });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

TEST_F(RunCommandsTest, AtTheSlowestPaceEveryClockAdvanceIsAFrameOfItsOwn) {
    form->show();
    form->ShowAnimation(true);
    EXPECT_EQ(Callback().Pacer.Position(), AnimationPacer::FirstPosition); // paced from the start
    form->AnimationForm()->TrackBar()->setValue(0);
    // The slider's value must reach the pacer at once, before the run starts, for the frame count
    // below to hold.
    EXPECT_EQ(Callback().Pacer.Position(), 0);
    // Faster than the display: the pace alone keeps every advance on the screen.
    Ticker("Ticker", 0.5, 12);
    driver.StartAndRun(*form);
    // The clock at 0, 0.5, ..., 6.
    EXPECT_EQ(form->AnimationFramesShown(), 13);
    EXPECT_EQ(form->AnimationForm()->AnimationText(), "6.00 ");
}

// Every way into the interrupted state draws the frame where the run stands: no event
// follows that would, and the last frame of a fast run is up to a display frame behind.
struct InterruptPath {
    const char* name;
    // Called from a step of the running model. It has to leave the run interrupted, or the step
    // that checks the frame never comes due.
    std::function<void(RunCommandsTest&)> interrupt;
};

void PrintTo(const InterruptPath& path, std::ostream* out) {
    *out << path.name;
}

class InterruptPathTest : public RunCommandsTest, public ::testing::WithParamInterface<InterruptPath> {};

TEST_P(InterruptPathTest, TheAnimationAndTheStatusBarShowTheClockWhereTheRunStands) {
    form->show();
    form->ShowAnimation(true);
    form->AnimationForm()->TrackBar()->setValue(AnimationPacer::Unpaced);
    ASSERT_TRUE(form->AnimationForm()->isVisible());
    // With holds this short many events fall within one display frame, so the frame drawn last is
    // normally older than the clock. Without a new one at the interrupt, the texts would differ.
    Ticker("Ticker", 0.001);
    driver
        .Then(
            "interrupt, well into a fast run", [&] { GetParam().interrupt(*this); },
            [] { return ActivationCount() >= 50000; })
        .Then(
            "the frame, the status bar and the clock agree; quit",
            [&] {
                // The clock text is padded on the left to a fixed width, while the animation and
                // the status bar show it without the padding.
                const std::string clock = Trimmed(ClockText12(Now()));
                EXPECT_EQ(form->AnimationForm()->AnimationText(), clock + " ");
                EXPECT_EQ(form->StatusText(0).toStdString(), "Time: " + clock);
                Item("QuitItem")->trigger();
                Item("ResumeItem")->trigger();
            },
            [] { return GetRunState() == rsInterrupted; });
    driver.StartAndRun(*form);
    EXPECT_TRUE(driver.Finished()) << driver.Pending();
}

// The four ways in are the menu item, the camera button, a mouse release just inside the second
// panel of the status bar, and the header's section signal, emitted directly in place of a click.
INSTANTIATE_TEST_SUITE_P(
    Paths, InterruptPathTest,
    ::testing::Values(
        InterruptPath{"Menu", [](RunCommandsTest& t) { t.Item("InterruptItem")->trigger(); }},
        InterruptPath{"CameraButton",
                      [](RunCommandsTest& t) {
                          QTest::mouseClick(t.form->AnimationForm()->CameraButton(), Qt::LeftButton);
                      }},
        InterruptPath{"ElementsView",
                      [](RunCommandsTest& t) {
                          // The 5 added to the panel's left edge puts the point inside the panel
                          // and not on its border.
                          t.form->CheckStatusBarMouseUp(Qt::LeftButton, t.form->StatusPanelLeft(1) + 5);
                      }},
        InterruptPath{"SettingsPanel",
                      [](RunCommandsTest& t) { t.form->findChild<QHeaderView*>()->sectionClicked(1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunCommandsTest, AFastRunDrawsNoMoreFramesThanTheDisplayShows) {
    form->show();
    form->ShowAnimation(true);
    form->AnimationForm()->TrackBar()->setValue(AnimationPacer::Unpaced);
    // 200000 holds of 0.001 end at 200.00, far more events than there are frames to show them.
    Ticker("Ticker", 0.001, 200000);
    const auto start = std::chrono::steady_clock::now();
    driver.StartAndRun(*form);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One frame per display frame (16 ms) at most, and the last one due at the end.
    const int frames = form->AnimationFramesShown();
    // The limit follows the measured time, so it holds on slow and fast machines: a run of 0.8 s
    // may draw at most 0.8 / 0.016 + 2 = 52 frames. The 2 leaves room for the frames at the start
    // and the end.
    EXPECT_LE(frames, seconds / 0.016 + 2) << frames << " frames in " << seconds << " s";
    EXPECT_GE(frames, 1);
    EXPECT_EQ(form->AnimationForm()->AnimationText(), "200.00 ");
}

} // namespace
} // namespace orvek::testing
