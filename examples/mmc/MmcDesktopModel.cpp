#include "mmc/MmcDesktopModel.h"

#include <orvek/kernel/Kernel.h>
#include "experiments/WarmUp.h"

#include <memory>

namespace mmc {

orvek::DesktopModel MmcDesktopModel(const MmcOptions& options) {
    const MmcParameters parameters = options.Parameters;
    const double until = options.Until;
    const double warmUpTime = options.Experiment.warmup;
    // Shared by the two functions, which the model description copies.
    auto warmUp = std::make_shared<std::unique_ptr<orvek::WarmUp>>();
    return {[parameters, until, warmUpTime, warmUp] {
                MmcStartUp(parameters);
                orvek::SetStopTime(until);
                if (warmUpTime > 0) *warmUp = orvek::StartWarmUp(warmUpTime, MmcResetStatistics);
            },
            [warmUp] {
                warmUp->reset();
                MmcShutDown();
            },
            "mmc-batch", ""};
}

} // namespace mmc
