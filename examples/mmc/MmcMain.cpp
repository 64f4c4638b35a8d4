// mmc: the M/M/c queue in its main window. Without a display it runs mmc-batch.

#include "mmc/MmcDesktopModel.h"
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
    if (options->Experiment.replications > 0 || !options->Experiment.aggregate.empty()) {
        std::cerr << "mmc: the window shows one run; mmc-batch runs --replications and --aggregate\n";
        return 2;
    }
    return orvek::RunDesktopProgram(argc, argv, mmc::MmcDesktopModel(*options));
}
