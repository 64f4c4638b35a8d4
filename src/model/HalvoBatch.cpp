// halvo-batch: the ship lock model run headless from the command line.

#include "model/HalvoBatchProgram.h"

int main(int argc, char** argv) {
    return orvek::RunBatchProgram(argc, argv, halvo::HalvoBatchProgram());
}
