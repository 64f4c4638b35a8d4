#include "programs/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>

namespace orvek {
namespace {

// The option an error of CLI11 is about: its messages begin with the option's name, then
// ':' or a blank ("--until: 1 required TEXT missing"), a flag's without its dashes ("json
// was given a disallowed flag override").
std::string OptionNamed(const CLI::Error& error) {
    const std::string text = error.what();
    const std::string name = text.substr(0, text.find_first_of(": "));
    return name.starts_with('-') ? name : "--" + name;
}

} // namespace

std::unique_ptr<CLI::App> NewCommandLine(const std::string& program) {
    auto app = std::make_unique<CLI::App>("", program);
    app->set_help_flag();
    app->allow_extras();
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
    return app;
}

bool ParseCommandLine(CLI::App& app, const std::vector<std::string>& arguments, std::string& error) {
    try {
        // CLI11 takes the arguments from the back.
        app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
        return true;
    } catch (const CLI::ValidationError& refused) {
        error = refused.what(); // our own message, from an option's callback
    } catch (const CLI::ArgumentMismatch& mismatch) {
        // A value is only ever missing at the end of the line: an option takes the next
        // argument as its value, whatever it looks like.
        const std::string text = mismatch.what();
        error = OptionNamed(mismatch) +
                (text.find("flag override") != std::string::npos ? " takes no value" : " needs a value");
    } catch (const CLI::ParseError& other) {
        error = other.what();
    }
    return false;
}

bool OptionGiven(const CLI::App& app, const std::string& name) {
    const CLI::Option* option = app.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
}

bool ParseWholeNumber(const std::string& text, long long low, long long high, std::int32_t& value) {
    long long parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high) return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

} // namespace orvek
