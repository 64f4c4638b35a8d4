#pragma once
// The ship lock model as the batch program runs it: its options, its checks, its summary.

#include <orvek/programs/BatchProgram.h>

namespace halvo {

orvek::BatchProgramInfo HalvoBatchProgram();

} // namespace halvo
