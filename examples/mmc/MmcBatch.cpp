// mmc-batch: the M/M/c queue run headless, its results beside the exact values.

#include "mmc/MmcProgram.h"

int main(int argc, char** argv) {
    mmc::MmcParameters parameters;
    return orvek::RunBatchProgram(argc, argv, mmc::MmcBatchProgram(parameters));
}
