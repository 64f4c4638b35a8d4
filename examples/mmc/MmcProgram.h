#pragma once
// The M/M/c queue as the batch program runs it: its options (servers, arrival and service
// rates), its checks, and its results beside the exact values. The desktop program reads
// the same command line.

#include "mmc/MmcModel.h"

#include <orvek/programs/BatchProgram.h>

namespace mmc {

// The options write the model's parameters into `parameters`, which must outlive the
// description; each run's replication is its own.
orvek::BatchProgramInfo MmcBatchProgram(MmcParameters& parameters);

} // namespace mmc
