// Command-line options of the aisle executable: "--name value", "--name=value" and bare flags,
// checked against the options a command accepts so that a typo is an error, not a silent default.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

struct OptionSpec {
    std::string name;  // without the leading dashes
    bool takesValue;
    std::string help;
};

struct ParsedArgs {
    std::map<std::string, std::string> values;  // flags map to "1"
    std::vector<std::string> positional;
    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string get(const std::string& name, const std::string& fallback = "") const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// Parses args against optionList; on failure returns nullopt and sets error to a one-line reason.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& optionList,
                                    std::string& error);

// Strict number parsing for option values: the whole text must be the number.
std::optional<long long> parseInteger(const std::string& text);
std::optional<double> parseNumber(const std::string& text);

std::string formatOptions(const std::vector<OptionSpec>& optionList);

// The common start of every command: parses its options into `parsed`, answers --help and reports a
// bad option together with the command's usage. Returns the exit status when the command is already
// done (0 after --help, 2 after a bad option), nullopt when it goes on.
std::optional<int> startCommand(const std::string& command, const std::vector<std::string>& args,
                                const std::vector<OptionSpec>& optionList, const std::string& help, std::ostream& out,
                                std::ostream& err, ParsedArgs& parsed);

}  // namespace app
