#pragma once
// The M/M/c model as the desktop program runs it: one run with the command line's
// parameters, stop time and warm-up.

#include <orvek/desktop/DesktopProgram.h>
#include <orvek/programs/BatchProgram.h>
#include "mmc/MmcModel.h"

namespace mmc {

orvek::DesktopModel MmcDesktopModel(const MmcParameters& parameters, const orvek::BatchRun& run);

} // namespace mmc
