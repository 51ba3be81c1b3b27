/*
 * Turns a command's arguments into named values and positionals, checked against that command's
 * option list. startCommand runs parseArgs first and fills the caller's result only when the
 * command should go on. The number parsers and formatOptions keep no state of their own.
 */
#include "app/Args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace app {

std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& optionList,
                                    std::string& error) {
    ParsedArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "--" is kept as a positional and does not end option parsing.
        if (a.rfind("--", 0) != 0 || a == "--") {
            out.positional.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        // Splits at the first '=', so "--a=b=c" gives name a and value b=c, and "--a=" counts as
        // an empty value.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec* option = nullptr;
        for (auto& s : optionList)
            if (s.name == name) option = &s;
        if (!option) {
            error = "unknown option --" + name;
            return std::nullopt;
        }
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value";
                return std::nullopt;
            }
            // Takes the next argument even if it starts with dashes; advancing i keeps the loop
            // from reading it again.
            value = args[++i];
        } else if (!option->takesValue) {
            if (inlineValue) {
                error = "option --" + name + " takes no value";
                return std::nullopt;
            }
            value = "1";
        }
        // A repeated option keeps its last value.
        out.values[name] = value;
    }
    return out;
}

std::optional<long long> parseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtoll reports overflow through errno but never clears it, so a stale error would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return v;
}

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan" without an error, hence the finite check.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatOptions(const std::vector<OptionSpec>& optionList) {
    std::string out;
    for (auto& s : optionList) {
        std::string left = "  --" + s.name + (s.takesValue ? " VALUE" : "");
        // Short names are padded so the help texts line up; longer ones push theirs right.
        if (left.size() < 24) left.resize(24, ' ');
        out += left + " " + s.help + "\n";
    }
    return out;
}

std::optional<int> startCommand(const std::string& command, const std::vector<std::string>& args,
                                const std::vector<OptionSpec>& optionList, const std::string& help, std::ostream& out,
                                std::ostream& err, ParsedArgs& parsed) {
    std::string error;
    auto result = parseArgs(args, optionList, error);
    if (!result) {
        err << command << ": " << error << "\n" << help;
        return 2;
    }
    // Reached only after a full parse, so a bad option beside --help still returns 2.
    if (result->has("help")) {
        out << help;
        return 0;
    }
    parsed = std::move(*result);
    return std::nullopt;
}

}  // namespace app
