/*
 * Finds the content directory by testing for a build.json file on the way up from the executable,
 * whose path is read from Linux's /proc. The --content option goes before the search and is passed
 * on without that test.
 */
#include "app/Paths.h"

#include <filesystem>

namespace app {

namespace fs = std::filesystem;

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

std::optional<std::string> findContentRoot(const std::string& fromDir) {
    std::error_code ec;
    auto isContent = [&](const fs::path& p) { return fs::is_regular_file(p / "build.json", ec); };
    fs::path dir = fs::weakly_canonical(fs::path(fromDir), ec);
    if (ec) dir = fromDir;
    for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
        if (isContent(d / "content")) return (d / "content").string();
        if (isContent(d / "share" / "aisle" / "content")) return (d / "share" / "aisle" / "content").string();
        // The root is its own parent, so without this test the loop would go round there for ever.
        if (d == d.parent_path()) break;
    }
    return std::nullopt;
}

std::optional<std::string> contentRootOption(const ParsedArgs& parsed, const std::string& command, std::ostream& err) {
    if (parsed.has("content")) return parsed.get("content");
    if (auto found = findContentRoot(executableDir())) return found;
    err << command << ": no content directory found next to the executable; give --content DIR\n";
    return std::nullopt;
}

}  // namespace app
