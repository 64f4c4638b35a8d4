#pragma once
// The desktop program, fresh per test: kernel, desktop host, library with its main window,
// views and, when the test gives one, a model. Small process elements, and a driver that
// plays the user while a run goes on.

#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/views/Views.h>

#include "../support/ScriptedElement.h"

#include <QAction>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out);
QT_END_NAMESPACE

namespace orvek::testing {

// Plays the user during a run: each step's action runs, from the dispatcher's message
// processing, once its condition holds. A run that does not get through its steps within
// the time limit is ended and the test fails.
class RunDriver {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Adds a step; `ready` empty means at once.
    RunDriver& Then(std::string what, std::function<void()> act, std::function<bool()> ready = {});
    // Adds a step that only waits until `rounds` more rounds of message processing have passed.
    RunDriver& Rounds(int rounds);
    // Chooses Start through the menu and returns when the run has ended.
    void StartAndRun(TOrvekForm& form, int limitMilliseconds = 10000);
    // Runs the application's event loop (as the program does) with Start chosen at once;
    // returns its exit code, or -1 when the loop did not end within the limit.
    int ExecWithStart(TOrvekForm& form, int limitMilliseconds = 10000);

    bool Finished() const { return next_ == steps_.size(); }
    std::string Pending() const { return Finished() ? "" : steps_[next_].what; }
    int RoundsSeen() const { return rounds_; }

private:
    void Poll();
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int rounds_ = 0;
};

// Presses OK on every message box that comes up, noting its icon and text.
class MessageBoxAnswers {
public:
    MessageBoxAnswers();
    std::vector<QMessageBox::Icon> icons;
    std::vector<std::string> texts;

private:
    QTimer poll_;
};

// One object: the program is built with the fixture (the time of day in its trace lines
// fixed to "WALL") and taken down with it, after the test's elements. Members are public so that the closing cases' scripts, written outside
// the fixture, reach them.
class GuiTest : public ::testing::Test {
public:
    explicit GuiTest(const DesktopModel& model = {});

    DesktopProgram program;
    TOrvekForm* const form;
    ViewSet& views;
    std::vector<std::unique_ptr<OrvekProcessElement>> elements;

    QAction* Item(const char* name) const;
    // A process that holds `step` again and again, `times` times (forever when times < 0).
    Scripted* Ticker(const std::string& name, double step, int times = -1);
    std::vector<std::string> PaneLines() const;
    // Shows the window and gives it, not one of its controls, the keyboard focus.
    void ShowAndFocus();
};

} // namespace orvek::testing
