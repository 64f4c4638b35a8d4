// halvo: the ship lock model in its main window. Without a display it runs halvo-batch.

#include "model/HalvoWindow.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    halvo::WindowOptions options;
    // Without a display halvo-batch runs instead and checks the options itself.
    if (orvek::DisplayAvailable()) {
        std::string error;
        const auto parsed = halvo::ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc), error);
        if (!parsed) {
            std::cerr << "halvo: " << error << "\n";
            return 2;
        }
        options = *parsed;
    }
    return orvek::RunDesktopProgram(argc, argv, halvo::HalvoDesktopModel(options));
}
