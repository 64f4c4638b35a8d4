// halvo: the ship lock model in its main window. Without a display it runs halvo-batch.

#include "desktop/DesktopProgram.h"
#include "model/HalvoScene.h"

int main(int argc, char** argv) {
    return orvek::RunDesktopProgram(
        argc, argv,
        {halvo::HalvoWithSceneStartUp, halvo::HalvoWithSceneShutDown, "halvo-batch", "Halvo.ocs"});
}
