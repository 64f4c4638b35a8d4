#pragma once
// The M/M/c model as the desktop program runs it: one run with the command line's
// parameters, stop time and warm-up.

#include <orvek/desktop/DesktopProgram.h>
#include "mmc/MmcOptions.h"

namespace mmc {

orvek::DesktopModel MmcDesktopModel(const MmcOptions& options);

} // namespace mmc
