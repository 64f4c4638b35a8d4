// A program without windows built against Orvek::core: the walkers to the end, then their
// summary on standard output.

#include "Walkers.h"
#include "kernel/Dispatcher.h"
#include "library/HeadlessProgram.h"

#include <cstdio>

int main() {
    orvek::HeadlessProgram program({walkers::StartUp, walkers::ShutDown});
    orvek::RunSimulation();
    std::printf("%s\n", walkers::Summary().c_str());
    return 0;
}
