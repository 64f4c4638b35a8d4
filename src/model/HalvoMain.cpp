// halvo: the ship lock model in its main window. Without a display it runs halvo-batch.

#include "DesktopProgram.h"
#include "HalvoUnit.h"

int main(int argc, char** argv) {
    return orvek::RunDesktopProgram(argc, argv, {halvo::HalvoStartUp, halvo::HalvoShutDown, "halvo-batch"});
}
