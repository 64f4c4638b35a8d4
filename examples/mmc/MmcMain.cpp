// mmc: the M/M/c queue in its main window. Without a display it runs mmc-batch.

#include "desktop/DesktopProgram.h"
#include "experiments/WarmUp.h"
#include "mmc/MmcModel.h"
#include "mmc/MmcOptions.h"

#include <iostream>
#include <memory>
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
    const mmc::MmcParameters parameters = options->Parameters;
    const double warmUpTime = options->Experiment.warmup;
    auto warmUp = std::make_shared<std::unique_ptr<orvek::TWarmUp>>();
    return orvek::RunDesktopProgram(argc, argv,
                                    {[parameters, warmUpTime, warmUp] {
                                         mmc::MmcStartUp(parameters);
                                         if (warmUpTime > 0)
                                             *warmUp =
                                                 orvek::StartWarmUp(warmUpTime, mmc::MmcResetStatistics);
                                     },
                                     [warmUp] {
                                         warmUp->reset();
                                         mmc::MmcShutDown();
                                     },
                                     "mmc-batch", ""});
}
