#pragma once
// The command lines of the model programs, read by CLI11 with our own words: CLI11 splits the
// arguments and finds each option's values, the programs check the values and say what is
// wrong. No help text of CLI11's own: each program prints its usage.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace orvek {

// An empty command line for `program`: no help option of its own (add "-h,--help" as a flag),
// arguments no option takes are kept in App::remaining(), and an option given twice keeps its
// last value.
std::unique_ptr<CLI::App> NewCommandLine(const std::string& program);

// Reads `arguments` (without the program's name) into `app`'s options, "--name value" or
// "--name=value". False with `error` set when an option lacks its value ("--until needs a
// value"), a flag is given one, or an option's callback refuses its value (the callbacks
// throw CLI::ValidationError with the whole message). Unknown arguments are no error here:
// the caller words them, from app.remaining().
bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& arguments, std::string& error);

// Whether option `name` ("--until") was given on the command line `app` has read.
bool OptionGiven(const CLI::App& app, const std::string& name);

// `text` as a whole number from `low` to `high`; false if it is anything else.
bool ParseWholeNumber(const std::string& text, long long low, long long high, std::int32_t& value);

} // namespace orvek
