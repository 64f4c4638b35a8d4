#pragma once
// The desktop program around a model, written once for the program, its GUI tests and
// tools: the kernel, the message log, the desktop host, the library with its main window,
// the element and queue views, the collections window, and the model's own start-up with
// its settings file, in this order; the shut-down runs in the reverse order when the object
// goes. A model's main() is one call:
//
//     int main(int argc, char** argv) {
//         return orvek::RunDesktopProgram(argc, argv, {halvo::HalvoStartUp, halvo::HalvoShutDown,
//         "halvo-batch", "Halvo.ocs"});
//     }

#include <orvek/animation/AnimationScene.h>
#include <orvek/collections/CollectionList.h>
#include <orvek/desktop/ProgramSessions.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/library/Library.h>
#include <orvek/link/MessageLog.h>

#include <functional>
#include <string>

class QApplication;

namespace orvek {

class TGraphicsForm;
class TOrvekForm;

struct DesktopModel {
    std::function<void()> StartUp;  // builds the model; runs last, when the windows exist
    std::function<void()> ShutDown; // releases it; runs first, before the windows go
    // A headless program beside this one that runs the same model; run instead (with the
    // same arguments) when there is no display. Empty: say so and stop.
    std::string HeadlessProgram;
    // The settings file of the figures, loaded from the working folder as the model's
    // start-up's last step; empty for none.
    std::string SettingsFile;
};

class DesktopProgram {
public:
    // The application is made before the program and goes after it: the windows need it
    // all their lives. The program's start-up runs here; showing the main window and the
    // message loop are the caller's.
    // Numbers are written with `decimalSeparator` from the start.
    DesktopProgram(QApplication& application, const DesktopModel& model, char decimalSeparator = '.');

    TOrvekForm& Form() const { return mainWindow_.Form(); } // made, not shown
    ViewSet& Views() { return views_.Views(); }
    TGraphicsForm& CollectionsWindow() const { return collectionsWindow_.Window(); }
    // A settings file that did not convert ended the start-up (after its error box).
    bool StartUpFailed() const { return startUpFailed_; }

private:
    // In the start-up order; C++ destroys them in the reverse order.
    Kernel kernel_;
    MessageLog messageLog_; // the settings panel switches it; named after the kernel's model
    Scene scene_;
    CollectionRegistry collections_;
    HostSession host_;
    LinkSession link_;
    Library library_;
    LibrarySession mainWindow_;
    ViewsSession views_;
    CollectionsSession collectionsWindow_;
    ModelSession model_;
    bool startUpFailed_ = false;
};

// True when a window can be shown: an X display that answers, a Wayland display, or a Qt
// platform chosen explicitly (QT_QPA_PLATFORM, e.g. offscreen).
bool DisplayAvailable();

// Runs the program until its main window closes; returns the exit code (128 + the signal's
// number when a stop signal closed it). With --help it prints its usage and the headless
// program's; without a usable display it runs the headless program instead, saying why.
int RunDesktopProgram(int argc, char** argv, const DesktopModel& model);

} // namespace orvek
