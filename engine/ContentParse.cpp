// Reading content text: the problems content reports and how they read, parsing with the line and
// column of a fault, and the outer shape of an object-tree file.
#include <algorithm>
#include <string>

#include "engine/Content.h"

namespace engine {

std::string ContentError::text() const {
    std::string where;
    auto part = [&](const std::string& p) { where += (where.empty() ? "" : ", ") + p; };
    if (!objectPath.empty()) part("object \"" + objectPath + "\"");
    if (!asset.empty()) part("asset \"" + asset + "\"" + (component.empty() ? "" : " (" + component + ")"));
    if (!component.empty() && asset.empty()) part("component " + component);
    if (!field.empty()) part("field " + field);
    std::string out = file.empty() ? std::string("content") : file;
    if (!where.empty()) out += ": " + where;
    return out + ": " + reason;
}

bool ContentErrors::contains(const std::string& fragment) const {
    return std::any_of(items.begin(), items.end(),
                       [&](const ContentError& e) { return e.text().find(fragment) != std::string::npos; });
}

std::string ContentErrors::text() const {
    std::string out;
    for (auto& e : items) out += (out.empty() ? "" : "\n") + e.text();
    return out;
}

namespace {

// "line L, column C" of a byte offset in a text, both counted from 1.
std::string lineAndColumn(const std::string& text, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<Json> parseContent(const std::string& text, const std::string& file, ContentErrors& errors) {
    try {
        return Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        // The byte count is of characters read, so the offending one is the last of them.
        size_t at = e.byte == 0 ? 0 : static_cast<size_t>(e.byte - 1);
        std::string what = e.what();
        // Keep the library's description, not its own prefix and position.
        size_t columnWord = what.find("column ");
        size_t colon = columnWord == std::string::npos ? std::string::npos : what.find(": ", columnWord);
        if (colon != std::string::npos) what = what.substr(colon + 2);
        errors.add({file, "", "", "", "", "malformed JSON at " + lineAndColumn(text, at) + ": " + what});
        return std::nullopt;
    } catch (const Json::out_of_range& e) {
        // A number that does not fit a double ("1e999"): the library names the number but not its
        // place, so the place is where that number first appears in the text.
        std::string what = e.what();
        if (size_t bracket = what.find("] "); bracket != std::string::npos) what = what.substr(bracket + 2);
        std::string where;
        size_t open = what.find('\''), close = open == std::string::npos ? open : what.find('\'', open + 1);
        if (close != std::string::npos)
            if (size_t at = text.find(what.substr(open + 1, close - open - 1)); at != std::string::npos)
                where = " at " + lineAndColumn(text, at);
        errors.add({file, "", "", "", "", "number out of range" + where + ": " + what + " (it does not fit a double)"});
        return std::nullopt;
    }
}

bool checkObjectTreeShape(const Json& tree, const std::string& file, ContentErrors& errors) {
    if (!tree.is_object() || !tree.contains("objects")) {
        errors.add({file, "", "", "", "", "expected an object tree {\"objects\": [...]}"});
        return false;
    }
    if (!tree["objects"].is_array()) {
        errors.add({file, "", "", "", "objects", "expected a list of objects"});
        return false;
    }
    return true;
}
}  // namespace engine
