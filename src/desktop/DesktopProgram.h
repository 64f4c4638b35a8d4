#pragma once
// The desktop program around a model: the application, the kernel, the library with its
// main window and views, the model's own start-up, the message loop, and the shut-down in
// the reverse order. A model's main() is one call:
//
//     int main(int argc, char** argv) {
//         return orvek::RunDesktopProgram(argc, argv, {halvo::HalvoStartUp, halvo::HalvoShutDown,
//         "halvo-batch"});
//     }

#include <functional>
#include <string>

namespace orvek {

struct DesktopModel {
    std::function<void()> StartUp;  // builds the model; runs after the library's start-up
    std::function<void()> ShutDown; // releases it; runs before the library's shut-down
    // A headless program beside this one that runs the same model; run instead (with the
    // same arguments) when there is no display. Empty: say so and stop.
    std::string HeadlessProgram;
};

// True when a window can be shown: an X or Wayland display, or a Qt platform chosen
// explicitly (QT_QPA_PLATFORM, e.g. offscreen).
bool DisplayAvailable();

// Runs the program until its main window closes; returns the exit code.
int RunDesktopProgram(int argc, char** argv, const DesktopModel& model);

} // namespace orvek
