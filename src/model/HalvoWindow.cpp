/*
 * Turns the window's arguments into an optional stop time and wraps the model with its scene for
 * the desktop program. Arguments are first screened for options the window does not take, then
 * parsed in full by the batch program's parser.
 */
#include "model/HalvoWindow.h"

#include <orvek/kernel/Kernel.h>
#include "model/HalvoBatchProgram.h"
#include "programs/BatchCommandLine.h"
#include "model/HalvoScene.h"

namespace halvo {

std::optional<WindowOptions> ParseWindowOptions(const std::vector<std::string>& arguments,
                                                std::string& error) {
    WindowOptions options;
    bool untilGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string name = argument.substr(0, argument.find('='));
        if (name == "--until") {
            untilGiven = true;
            // Written as two arguments, the value is skipped here, so that "-5" is judged as a
            // time by the parser below and not refused as an option.
            if (name == argument) ++i; // its value follows
        } else if (!argument.empty() && argument[0] == '-' && name != "--help" && name != "-h") {
            error = name + " is for halvo-batch: the window takes --until only";
            return std::nullopt;
        }
    }
    // The same checks and messages for --until as halvo-batch's.
    const auto batch = orvek::ParseBatchCommandLine(HalvoBatchProgram(), arguments, error);
    if (!batch) return std::nullopt;
    // The parser fills in a default stop time, so it is copied only when the user gave one.
    if (untilGiven) options.until = batch->run.until;
    return options;
}

orvek::DesktopModel HalvoDesktopModel(const WindowOptions& options) {
    const std::optional<double> until = options.until;
    const HalvoParts parts = MakeHalvoWithSceneParts();
    return {[until, startUp = parts.StartUp] {
                startUp();
                if (until) orvek::SetStopTime(*until);
            },
            parts.ShutDown, "halvo-batch", "Halvo.ocs"};
}

} // namespace halvo
