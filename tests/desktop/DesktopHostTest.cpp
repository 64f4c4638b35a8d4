// The desktop host: model errors as an error box followed by exit code 255, from the main
// stack and from a process; the default-process warning as a warning box; waits that end
// when the program is quitting.

#include "GuiFixture.h"

#include <orvek/desktop/DesktopHost.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>

namespace orvek::testing {
namespace {

class DesktopHostTest : public GuiTest {};

// Checks the modal box once it is up, then presses its OK button; leaves with exit code 3
// when the box is not as expected, so that the death test sees the difference.
void AnswerErrorBoxLater(const QString& expectedText) {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, expectedText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        if (box->icon() != QMessageBox::Critical || box->text() != expectedText || OnProcessStack())
            std::_Exit(3);
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
}

TEST_F(DesktopHostTest, FatalShowsAnErrorBoxThenExitsWith255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string text = "       12.50 Error: something the model did wrong";
    EXPECT_EXIT(
        {
            form->show();
            AnswerErrorBoxLater(QString::fromStdString(text));
            CurrentHost().Fatal(text);
        },
        ::testing::ExitedWithCode(255), "12.50 Error: something the model did wrong");
}

TEST_F(DesktopHostTest, FatalInAProcessShowsTheBoxOnTheMainStack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            form->show();
            AnswerErrorBoxLater(QStringLiteral("Error(Hold): from the process of Faulty"));
            auto faulty = std::make_unique<Scripted>("Faulty", [](Scripted&) {
                Hold(1);
                CurrentHost().Fatal("Error(Hold): from the process of Faulty");
            });
            faulty->ScheduleProcess(0);
            elements.push_back(std::move(faulty));
            RunDriver().StartAndRun(*form);
        },
        ::testing::ExitedWithCode(255), "Error\\(Hold\\): from the process of Faulty");
}

TEST_F(DesktopHostTest, DefaultProcessWarningIsAWarningBoxAndTheRunGoesOn) {
    form->show();
    elements.push_back(std::make_unique<OrvekProcessElement>("Idle", 0.0));
    elements.back()->ScheduleProcess(2);
    Ticker("Ticker", 1.0, 4);
    std::vector<QString> warnings;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_FALSE(OnProcessStack());
        warnings.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    RunDriver().StartAndRun(*form);
    EXPECT_EQ(warnings,
              std::vector<QString>{QStringLiteral("      2.00 Warning: Idle has no process defined")});
    EXPECT_EQ(ActivationCount(), 6u); // the ticker's five and the idle element's one
}

TEST_F(DesktopHostTest, WaitsGiveUpOnlyWhenTheProgramIsQuitting) {
    bool quitting = false;
    DesktopHost waiting([&] { return quitting; });
    EXPECT_TRUE(waiting.WaitForMessages()); // ends by its own wake-up timer without events
    quitting = true;
    EXPECT_FALSE(waiting.WaitForMessages());
}

} // namespace
} // namespace orvek::testing
