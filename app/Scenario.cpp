// `aisle scenario`: reads and checks the scenario file, prepares the store and the transcript
// file, and hands the plan to the runner.
#include "app/Scenario.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/Args.h"
#include "app/Paths.h"
#include "app/ScenarioParser.h"
#include "app/ScenarioRunner.h"
#include "app/Transcript.h"
#include "engine/DataDirLock.h"
#include "engine/Log.h"
#include "engine/SqliteStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace app {

namespace {

// A directory that lives as long as the run.
class TempDir {
public:
    // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy of the
    // pattern. If no directory can be made, dir stays empty, and runScenarioCommand tests path()
    // for that.
    TempDir() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "aisle-scenario-XXXXXX").string();
        // On an error the path comes back empty, and the pattern would then name a directory
        // relative to the working directory.
        if (ec) pattern = "/tmp/aisle-scenario-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) dir = buffer.data();
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // A copy's destructor would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

// Both the argument parsing and the help text read this list, so an option added here reaches the
// two together.
const std::vector<OptionSpec>& scenarioOptions() {
    static const std::vector<OptionSpec> optionList{
        {"out", true, "write the transcript to this file (default: standard output)"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"help", false, "show this help"},
    };
    return optionList;
}

// Writes the file's keys before the game starts. What opening the store found (a damaged file
// set aside, a backup restored) goes into `opened`, for the game to say at its launch.
bool writeStore(const std::string& dir, const StoreEntries& entries, StoreOpening& opened, std::string& error) {
    Log log;
    auto store = SqliteStore::open(dir, &log);
    // Runs before any entry is set, so only what the opening logged is copied, without the debug
    // lines.
    for (const LogLine& line : log.lines())
        if (line.level != LogLevel::Debug) opened.lines.push_back(line);
    opened.notices = store->takeNotices();
    if (!store->persistent()) {
        error = "the store in \"" + dir + "\" cannot be used" +
                (log.lines().empty() ? std::string() : ": " + log.lines().back().text);
        return false;
    }
    for (const auto& [key, value] : entries) {
        // The type held by the entry picks the setter. The last branch relies on a string being
        // the only type left, since std::get throws for any other.
        if (auto* i = std::get_if<int>(&value))
            store->setInt(key, *i);
        else if (auto* f = std::get_if<float>(&value))
            store->setFloat(key, *f);
        else
            store->setString(key, std::get<std::string>(value));
    }
    store->save();
    return true;
}

}  // namespace

std::string scenarioHelp() {
    return "usage: aisle scenario FILE [options]\n\nPlays the scripted session in FILE and writes its transcript, one "
           "JSON "
           "object per line.\nExit status: 0 the script ran to its end, 1 an expectation failed, 2 a bad scenario "
           "file.\nThe file format is described in docs/scenarios.md.\n\noptions:\n" +
           formatOptions(scenarioOptions());
}

int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    // A value here is an exit status that ends the command at once; without one, parsed is ready
    // to use.
    if (auto done = startCommand("aisle scenario", args, scenarioOptions(), scenarioHelp(), out, err, parsed))
        return *done;
    std::string error;
    if (parsed.positional.size() != 1) {
        err << "aisle scenario: expected one scenario file\n" << scenarioHelp();
        return 2;
    }
    const std::string file = parsed.positional.front();

    Scenario scenario;
    try {
        scenario = loadScenario(file);
    } catch (const BadScenario& bad) {
        err << "aisle scenario: " << file << ": " << bad.where << ": " << bad.problem << "\n";
        return 2;
    }

    auto contentRoot = contentRootOption(parsed, "aisle scenario", err);
    if (!contentRoot) return 2;

    // Declared before the lock, the output stream and the runner, because locals are destroyed in
    // reverse order: the directory is removed only after the runner is gone. It stays empty when
    // the scenario names its own directory.
    std::optional<TempDir> temp;
    std::string dataDir;
    std::unique_ptr<DataDirLock> lock;  // held until the run is over
    if (scenario.dataDir) {
        dataDir = *scenario.dataDir;
        // A directory named by the scenario may be in use elsewhere, so the lock is taken before
        // writeStore changes anything in it. A fresh temporary directory goes without one.
        lock = DataDirLock::acquire(dataDir, error);
        if (!lock) {
            err << "aisle scenario: " << file << ": field \"data_dir\": " << error << "\n";
            return 2;
        }
    } else {
        temp.emplace();
        dataDir = temp->path();
        if (dataDir.empty()) {
            err << "aisle scenario: no temporary directory for the store can be made\n";
            return 2;
        }
    }
    StoreOpening opened;
    if (!writeStore(dataDir, scenario.store, opened, error)) {
        err << "aisle scenario: " << file << ": field \"data_dir\": " << error << "\n";
        return 2;
    }

    std::ofstream outFile;
    std::string outPath = parsed.get("out");
    if (!outPath.empty()) {
        std::error_code ec;
        fs::path parent = fs::path(outPath).parent_path();
        // The result in ec is not read: if the directories cannot be made, opening the file below
        // fails and reports it. A bare file name has no parent, so there is nothing to create.
        if (!parent.empty()) fs::create_directories(parent, ec);
        // Opening truncates the file, so it waits until the scenario, the content directory and
        // the store have all been accepted. A failure before this point leaves an existing
        // transcript as it was.
        outFile.open(outPath, std::ios::binary | std::ios::trunc);
        if (!outFile) {
            err << "aisle scenario: cannot write \"" << outPath << "\"\n";
            return 2;
        }
    }
    Transcript transcript(outPath.empty() ? out : outFile);
    // The scenario is moved from here and must not be read afterwards; dataDir was copied out of
    // it earlier.
    ScenarioRunner runner(std::move(scenario), *contentRoot, dataDir, transcript, std::move(opened));
    auto status = runner.run(error);
    if (!status) {
        err << "aisle scenario: " << file << ": the game cannot be launched: " << error << "\n";
        if (!outPath.empty()) {
            // Closed first because some platforms refuse to remove an open file.
            outFile.close();
            std::error_code ec;
            fs::remove(outPath, ec);
        }
        return 2;
    }
    return *status;
}

}  // namespace app
