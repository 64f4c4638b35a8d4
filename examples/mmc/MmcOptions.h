#pragma once
// The command line of the M/M/c programs: the model's parameters, the run length and the
// output form. The desktop program takes the same options and uses the model's.

#include "mmc/MmcModel.h"

#include <optional>
#include <string>
#include <vector>

namespace mmc {

struct MmcOptions {
    MmcParameters Parameters;
    double Until = 100000;
    bool Json = false;
    bool Help = false;
};

// The options of `arguments` (without the program's name), or nullopt with `error` set: an
// unknown option, a value missing or not a number, or parameters ValidateParameters refuses.
std::optional<MmcOptions> ParseMmcOptions(const std::vector<std::string>& arguments, std::string& error);

std::string MmcUsage(const std::string& program);

} // namespace mmc
