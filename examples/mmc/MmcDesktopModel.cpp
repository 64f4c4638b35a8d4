#include "mmc/MmcDesktopModel.h"

#include <orvek/kernel/Kernel.h>
#include "programs/WarmUp.h"

#include <memory>

namespace mmc {

orvek::DesktopModel MmcDesktopModel(const MmcParameters& parameters, const orvek::BatchRun& run) {
    MmcParameters ofRun = parameters;
    ofRun.Replication = run.Streams();
    const double until = run.until;
    const double warmUpTime = run.warmup;
    // What start-up builds, kept for shut-down (the model description copies the two
    // functions). The warm-up goes before the model whose statistics it resets.
    struct Built {
        std::unique_ptr<MmcModel> model;
        std::unique_ptr<orvek::WarmUp> warmUp;
    };
    auto built = std::make_shared<Built>();
    return {[ofRun, until, warmUpTime, built] {
                built->model = std::make_unique<MmcModel>(ofRun);
                orvek::SetStopTime(until);
                if (warmUpTime > 0)
                    built->warmUp = orvek::StartWarmUp(warmUpTime, [model = built->model.get()] {
                        model->ResetStatistics();
                    });
            },
            [built] {
                built->warmUp.reset();
                built->model.reset();
            },
            "mmc-batch", ""};
}

} // namespace mmc
