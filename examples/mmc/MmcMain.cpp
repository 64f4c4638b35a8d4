// mmc: the M/M/c queue in its main window. Without a display it runs mmc-batch.

#include "desktop/DesktopProgram.h"
#include "mmc/MmcModel.h"
#include "mmc/MmcOptions.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    const auto options = mmc::ParseMmcOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    // --help is the desktop program's, which shows mmc-batch's options after its own.
    if (!options) {
        std::cerr << "mmc: " << error << "\n\n" << mmc::MmcUsage("mmc");
        return 2;
    }
    const mmc::MmcParameters parameters = options->Parameters;
    return orvek::RunDesktopProgram(
        argc, argv, {[parameters] { mmc::MmcStartUp(parameters); }, mmc::MmcShutDown, "mmc-batch", ""});
}
