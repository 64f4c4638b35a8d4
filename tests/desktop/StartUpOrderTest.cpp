// The desktop program's start-up and shut-down order: the model starts when everything it
// may use is there (kernel, desktop host, main window, views opened from the status bar)
// and shuts down before any of it goes; afterwards nothing of the program is left.

#include <orvek/desktop/DesktopHost.h>
#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/views/Views.h>
#include "views/ElementForm.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek::testing {
namespace {

bool ElementViewOpen() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (dynamic_cast<TElementForm*>(window) && window->isVisible()) return true;
    return false;
}

// What of the program exists at this moment, in its start-up order.
std::string Parts() {
    std::string parts;
    if (KernelStarted()) parts += "kernel ";
    if (dynamic_cast<DesktopHost*>(&CurrentHost())) parts += "desktop-host ";
    if (MainForm()) parts += "main-window ";
    if (ElementViewOpen()) parts += "element-view ";
    return parts;
}

TEST(DesktopProgram, TheModelStartsAfterEverythingItUsesAndShutsDownBeforeAnyOfItGoes) {
    std::vector<std::string> seen;
    DesktopModel model;
    model.StartUp = [&] {
        // Opens the element view as the user does: the status bar's commands are wired.
        MainForm()->CheckStatusBarMouseUp(Qt::LeftButton, MainForm()->StatusPanelLeft(1) + 50);
        seen.push_back("start-up: " + Parts());
    };
    model.ShutDown = [&] { seen.push_back("shut-down: " + Parts()); };
    {
        DesktopProgram program(*qobject_cast<QApplication*>(QCoreApplication::instance()), model);
        EXPECT_EQ(&program.Form(), MainForm());
        EXPECT_NE(program.Views().ElementForm(), nullptr);
        seen.push_back("running: " + Parts());
    }
    seen.push_back("after: " + Parts());
    EXPECT_EQ(seen, (std::vector<std::string>{"start-up: kernel desktop-host main-window element-view ",
                                              "running: kernel desktop-host main-window element-view ",
                                              "shut-down: kernel desktop-host main-window element-view ",
                                              "after: "}));
}

} // namespace
} // namespace orvek::testing
