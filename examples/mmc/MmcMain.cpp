// mmc: the M/M/c queue in its main window. Without a display it runs mmc-batch.

#include "mmc/MmcDesktopModel.h"
#include "mmc/MmcProgram.h"
#include "programs/BatchCommandLine.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    mmc::MmcParameters parameters;
    orvek::BatchProgramInfo info = mmc::MmcBatchProgram(parameters);
    info.name = "mmc";
    std::string error;
    const auto command = orvek::ParseBatchCommandLine(info, std::vector<std::string>(argv + 1, argv + argc), error);
    // --help is the desktop program's, which shows mmc-batch's options after its own.
    if (!command) {
        std::cerr << "mmc: " << error << "\n\n" << orvek::BatchUsage(info);
        return 2;
    }
    if (!command->traceFile.empty() || !command->csvDir.empty() || !command->server.empty()) {
        std::cerr << "mmc: the window shows its trace, figures and runs itself; mmc-batch takes --trace, "
                     "--csv-dir and --server\n";
        return 2;
    }
    if (command->experiment.replications > 0 || !command->experiment.aggregate.empty()) {
        std::cerr << "mmc: the window shows one run; mmc-batch runs --replications and --aggregate\n";
        return 2;
    }
    return orvek::RunDesktopProgram(argc, argv, mmc::MmcDesktopModel(parameters, command->run));
}
