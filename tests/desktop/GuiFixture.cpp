/*
 * Plays the user against a live desktop program, using Qt timers. A script of steps is queued
 * first; a zero-interval timer then tries the next step once per round while the simulation runs
 * inside event processing, and a second timer stops a run that exceeds its limit. Message boxes
 * are answered by a timer of their own, because the code that opens a modal box is blocked until
 * the box closes. The fixture builds the program on the QApplication, which must exist before a
 * test starts.
 */
#include "GuiFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace orvek::testing {

RunDriver& RunDriver::Then(std::string what, std::function<void()> act, std::function<bool()> ready) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
}

RunDriver& RunDriver::Rounds(int rounds) {
    // The target is set at this step's first poll, not when it is queued: first polled in round 10
    // with 3 rounds to wait, it passes in round 13. The value is shared because std::function may
    // copy the lambda.
    auto until = std::make_shared<int>(-1);
    return Then(
        "wait " + std::to_string(rounds) + " rounds", [] {},
        [this, until, rounds] {
            if (*until < 0) *until = rounds_ + rounds;
            return rounds_ >= *until;
        });
}

void RunDriver::Poll() {
    ++rounds_;
    if (Finished()) return;
    Step& step = steps_[next_];
    if (step.ready && !step.ready()) return;
    ++next_; // before acting: an action may run the message processing again
    step.act();
}

void RunDriver::StartAndRun(TOrvekForm& form, int limitMilliseconds) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
    poll.start(0);
    QTimer limit;
    limit.setSingleShot(true);
    bool overdue = false;
    QObject::connect(&limit, &QTimer::timeout, [&] {
        overdue = true;
        // A stop time of now ends the run, but an interrupted or stepping run would not get there,
        // so stepping is switched off and the run resumed.
        SetStopTime(Now());
        StepModeOff();
        if (GetRunState() == rsInterrupted) ResumeSimulation();
    });
    limit.start(limitMilliseconds);
    form.findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
    // Start is queued: the whole run happens inside one of these rounds.
    while (!overdue && GetRunState() != rsEnded && !form.Closed())
        QCoreApplication::processEvents();
    // A close request or the time limit can leave the loop above mid-run. The timers here capture
    // locals, so the run must finish before they go out of scope.
    while (form.RunInProgress())
        QCoreApplication::processEvents();
    EXPECT_FALSE(overdue) << "the run did not end in time; waiting for: " << Pending();
}

int RunDriver::ExecWithStart(TOrvekForm& form, int limitMilliseconds) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this] { Poll(); });
    poll.start(0);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        SetStopTime(Now());
        StepModeOff();
        if (GetRunState() == rsInterrupted) ResumeSimulation();
        QCoreApplication::exit(-1);
    });
    limit.start(limitMilliseconds);
    QTimer::singleShot(0, form.findChild<QAction*>(QStringLiteral("StartItem")), &QAction::trigger);
    return QApplication::exec();
}

MessageBoxAnswers::MessageBoxAnswers() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        icons.push_back(box->icon());
        texts.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    });
    poll_.start(5);
}

GuiTest::GuiTest(const DesktopModel& model)
    : program(*qobject_cast<QApplication*>(QCoreApplication::instance()), model), form(&program.Form()),
      views(program.Views()) {
    SetWallTimeText([] { return std::string("WALL"); });
}

QAction* GuiTest::Item(const char* name) const {
    return form->findChild<QAction*>(QString::fromLatin1(name));
}

Scripted* GuiTest::Ticker(const std::string& name, double step, int times) {
    // A negative `times` makes the first test true for good, so the process holds until the run
    // ends. `elements` owns the process; callers get a plain pointer.
    auto element = std::make_unique<Scripted>(name, [step, times](Scripted&) {
        for (int i = 0; times < 0 || i < times; ++i)
            Hold(step);
    });
    Scripted* ticker = element.get();
    elements.push_back(std::move(element));
    ticker->ScheduleProcess(0);
    return ticker;
}

std::vector<std::string> GuiTest::PaneLines() const {
    const QString text = form->findChild<QPlainTextEdit*>(QStringLiteral("TraceMemo"))->toPlainText();
    std::vector<std::string> lines;
    // Splitting an empty text would give one empty line instead of none.
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines.push_back(line.toStdString());
    return lines;
}

void GuiTest::ShowAndFocus() {
    form->show();
    form->activateWindow();
    // A failed ASSERT leaves just this function; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form);
}

} // namespace orvek::testing
