// A program without windows built against Orvek::core: the walkers to the end, then their
// summary on standard output.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/library/HeadlessProgram.h>
#include "Walkers.h"

#include <cstdio>

int main() {
    orvek::HeadlessProgram program({walkers::StartUp, walkers::ShutDown});
    orvek::RunSimulation();
    std::printf("%s\n", walkers::Summary().c_str());
    return 0;
}
