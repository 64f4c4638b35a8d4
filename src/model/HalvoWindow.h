#pragma once
// The ship lock program in its window. The window shows one run, so of halvo-batch's options
// it honours --until (the run's stop time) and refuses the others; without a display every
// option goes on to halvo-batch unchecked here.

#include <orvek/desktop/DesktopProgram.h>
#include "model/HalvoUnit.h"

#include <optional>
#include <string>
#include <vector>

namespace halvo {

struct WindowOptions {
    std::optional<double> until; // none: the run goes on until Quit
};

// The options of `arguments` (without the program's name), or nullopt with `error` telling
// what is wrong. --help is accepted (the desktop program shows the usage).
std::optional<WindowOptions> ParseWindowOptions(const std::vector<std::string>& arguments,
                                                std::string& error);

// The model as the desktop program runs it, with the options' stop time.
orvek::DesktopModel HalvoDesktopModel(const WindowOptions& options);

// The model alone, without its scene, built and taken down by a desktop program (the tests
// and benchmarks of the windows).
inline orvek::DesktopModel HalvoModelAlone(std::string headlessProgram = "", std::string settingsFile = "") {
    const HalvoParts parts = MakeHalvoParts();
    return {parts.StartUp, parts.ShutDown, std::move(headlessProgram), std::move(settingsFile)};
}

} // namespace halvo
