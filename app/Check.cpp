/*
 * Builds the content piece by piece, gathers the errors that the game logs and the loaders report,
 * and turns them into an exit status. runCheckCommand first has checkContent walk the scenes, the
 * levels listed in them and the resource files inside one shared game, which also yields the list
 * of levels. With --play, playLevel takes entries of that list and starts a new game for each
 * pairing of level and bot. Both get their game from launchChecked, whose log listener writes into
 * a Problems list, so the list and the listener must outlive the game.
 */
#include "app/Check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/Args.h"
#include "app/BotSession.h"
#include "app/Paths.h"
#include "engine/Ads.h"
#include "engine/Content.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "flow/GameManager.h"
#include "flow/LevelProperties.h"
#include "session/Game.h"

using namespace engine;
namespace fs = std::filesystem;

namespace app {

namespace {

// One list serves both the parser in runCheckCommand and the help text, so an option added here
// shows up in both. The flag after the name is true for options that take a value.
const std::vector<OptionSpec>& checkOptions() {
    static const std::vector<OptionSpec> optionList{
        {"content", true, "content directory (default: found next to the executable)"},
        {"play", false, "also let the greedy and the idle bot play every level"},
        {"frame", true, "frame time in seconds for --play (default 1/30)"},
        {"help", false, "show this help"},
    };
    return optionList;
}

// Every error the game writes while it is checked, each once, in the order they came.
class Problems {
public:
    // insert().second is true only for a text not seen before. Adding "a", "b", "a" leaves the
    // list at "a", "b", while the set on its own would lose the order of arrival.
    void add(const std::string& text) {
        if (seen.insert(text).second) list.push_back(text);
    }
    const std::vector<std::string>& all() const { return list; }

private:
    std::vector<std::string> list;
    std::set<std::string> seen;
};

// A game on a memory store that lists what goes wrong in it. `setUp` writes the store first.
std::unique_ptr<Game> launchChecked(const std::string& contentRoot, const std::string& startScene, Problems& problems,
                                    ScopedConnection& listener, const std::function<void(KeyValueStore&)>& setUp = {}) {
    GameOptions options;
    options.contentRoot = contentRoot;
    options.startScene = startScene;
    // This hook refers to setUp, which is only a reference parameter, so it has to run before
    // launchChecked returns. The listener and the problem list belong to the caller and stay in
    // use for as long as the game runs.
    options.prepare = [&](World& world) {
        if (setUp) setUp(world.store());
        // Lines logged before the listener is connected would not reach it, so the ones already in
        // the log are read first.
        for (const LogLine& line : world.log().lines())
            if (line.level == LogLevel::Error) problems.add(line.text);
        listener = world.log().onLine.connect([&problems](const LogLine& line) {
            if (line.level == LogLevel::Error) problems.add(line.text);
        });
    };
    // Cuts the connection while the caller's listener still exists. Callers therefore declare the
    // listener before the game: locals are destroyed in reverse order, so the game goes first.
    options.release = [&listener](World&) { listener.disconnect(); };
    std::string error;
    auto game = Game::create(options, error);
    // A failed launch becomes a problem like any other, and the caller gets a null pointer that it
    // has to test.
    if (!game) problems.add("the game cannot be launched: " + error);
    return game;
}

// A level's place in its theme's list. The index counts from zero within the theme, and playLevel
// writes it to the store as the progress to start from.
struct LevelEntry {
    std::string theme;
    int index = 0;
    std::string name;
};

// These names are more than labels: playLevel stores them as the special theme to play and puts
// them in front of "LevelNo" to form the progress key.
const char* kThemes[] = {"Default", "Chinese", "Indian"};

// Returns the controller's own list, not a copy. A name other than "Chinese" or "Indian" falls
// through to the default levels, so a new theme needs a branch here as well as an entry in
// kThemes.
std::vector<Ref<Object>>& themeList(GameManager& gm, const std::string& theme) {
    return theme == "Chinese" ? gm.Chinese_Levels : theme == "Indian" ? gm.Indian_Levels : gm.Scenerio1_Levels;
}

struct Counts {
    int scenes = 0, prefabs = 0, assets = 0, levels = 0;
};

// Builds a prefab under a hidden holder: every object and reference is made, but no game code
// wakes up, so one prefab cannot disturb the next.
void buildHidden(World& world, const Prefab& prefab) {
    // The holder is switched off before the prefab is put under it. In the other order the copy
    // would start out active, and its code could wake.
    Object* holder = world.createObject("aisle check");
    holder->setActive(false);
    instantiate(prefab, holder);
    world.destroy(holder);
}

// Scenes, then the levels the gameplay scene lists, then every file under resources.
void checkContent(const std::string& root, Problems& problems, Counts& counts, std::vector<LevelEntry>& levels) {
    ScopedConnection listener;
    auto game = launchChecked(root, "", problems, listener);
    if (!game) return;
    World& world = game->world();
    auto& scenes = world.system<SceneManager>();
    auto& resources = world.system<Resources>();

    std::vector<std::string> sceneNames = scenes.buildList();
    std::string gameplayScene;
    std::error_code ec;
    // Compares file names without their extension against the build list: "scenes/Old.json" is
    // reported when "Old" is not listed. The overloads taking an error code end the loop on a
    // missing or unreadable folder instead of throwing.
    for (auto it = fs::directory_iterator(fs::path(root) / "scenes", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".json" &&
            std::find(sceneNames.begin(), sceneNames.end(), it->path().stem().string()) == sceneNames.end())
            problems.add("scenes/" + it->path().filename().string() +
                         ": a scene that content/build.json does not list");
    for (const std::string& name : sceneNames) {
        ++counts.scenes;
        if (!scenes.loadSceneNow(name)) {
            problems.add("scene \"" + name + "\" cannot be built");
            continue;
        }
        // A frame is run before the controller is looked up, so errors from the scene's first
        // frame are collected too.
        game->step(1.0f / 30.0f);
        GameManager* gm = GameManager::instane.get();
        if (!gm) continue;
        // Keeps the first scene that has a level controller, because the prefabs further down are
        // built in it.
        if (gameplayScene.empty()) gameplayScene = name;
        for (const char* theme : kThemes) {
            const auto& list = themeList(*gm, theme);
            for (size_t i = 0; i < list.size(); ++i) {
                std::string where = "scene \"" + name + "\": " + theme + " level " + std::to_string(i);
                // Broken entries are reported with their position and skipped, so one bad entry
                // does not hide those after it.
                if (!list[i]) {
                    problems.add(where + ": the level controller's list names no level");
                    continue;
                }
                auto* props = list[i]->getComponent<LevelProperties>();
                if (!props) {
                    problems.add(where + " (\"" + list[i]->name + "\"): no LevelProperties");
                    continue;
                }
                ++counts.levels;
                levels.push_back({theme, static_cast<int>(i), list[i]->name});
                // A level without a track path is accepted: it is already counted and listed, and
                // there is just nothing to build.
                if (props->Path.empty()) continue;
                if (Prefab* track = resources.loadPrefab(props->Path))
                    buildHidden(world, *track);
                else
                    problems.add(where + " (\"" + list[i]->name + "\"): its track \"" + props->Path +
                                 "\" is not a prefab");
            }
        }
    }

    // Prefabs refer into the scene they are made for ("/Canvas/..."): they are built in the scene
    // with the level controller, where the game builds its panels, endings and tracks.
    if (!gameplayScene.empty() && world.activeScene().name() != gameplayScene) scenes.loadSceneNow(gameplayScene);

    const fs::path base = fs::path(root) / "resources";
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory iteration has no specified order. Sorting makes the problems come out in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // The load name is the path below resources without its extension, with forward slashes:
        // "resources/Levels/One.json" gives "Levels/One". readJson below takes the path from the
        // content root instead, extension included.
        std::string name = fs::relative(file, base).replace_extension().generic_string();
        ContentErrors errors;
        auto json = resources.readJson(fs::relative(file, root).generic_string(), errors);
        for (const ContentError& e : errors.list()) problems.add(e.text());
        if (!json) continue;
        // The shape of the JSON decides how a file is checked: "objects" marks a prefab, an
        // "$assets" object marks a catalogue, and the rest is loaded as a single asset.
        if (json->is_object() && json->contains("objects")) {
            ++counts.prefabs;
            if (Prefab* prefab = resources.loadPrefab(name)) buildHidden(world, *prefab);
        } else if (json->is_object() && json->contains("$assets") && (*json)["$assets"].is_object()) {
            for (auto it = (*json)["$assets"].begin(); it != (*json)["$assets"].end(); ++it) {
                ++counts.assets;
                // A catalogue entry is addressed by file name and key, so the key "Red" in
                // "Colors.json" loads as "Colors/Red".
                resources.load(name + "/" + it.key());
            }
        } else {
            ++counts.assets;
            resources.load(name);
        }
        game->step(1.0f / 30.0f);  // built copies are destroyed at the frame's end
    }
    // Load failures above are not tested one by one. They gather in the resource system and are
    // taken over here, and Problems drops texts already reported.
    for (const ContentError& e : resources.errors().list()) problems.add(e.text());
}

// Plays one level from a fresh install whose progress points at it.
std::string playLevel(const std::string& root, const LevelEntry& level, BotKind bot, float frame, Problems& problems,
                      std::string& reason) {
    ScopedConnection listener;
    Problems launchProblems;
    auto game = launchChecked(root, "", launchProblems, listener, [&](KeyValueStore& store) {
        // The progress is written before the game starts, so that it comes up at the wanted level.
        // For index 2 of "Chinese" this sets "SpecialThemeToPlay" to "Chinese" and
        // "ChineseLevelNo" to 2, while a default level needs only "LevelNo".
        store.setInt("PrivacyPolicy", 1);
        if (level.theme == "Default") {
            store.setInt("LevelNo", level.index);
        } else {
            store.setInt("CanPlaySpecialTheme", 1);
            store.setString("SpecialThemeToPlay", level.theme);
            store.setInt(level.theme + "LevelNo", level.index);
        }
    });
    // Copied before the null test, because the reason for a failed launch is in this list.
    for (const std::string& p : launchProblems.all()) problems.add(p);
    if (!game) return "cannot_launch";
    game->world().system<AdNetworks>().setAutoClose(true);
    BotSession s(*game, frame);
    std::string line, error;
    if (!s.launch(line, error)) {
        reason = error;
        return "cannot_launch";
    }
    bool revivedBefore = true;  // no revive: one plain attempt
    Attempt a;
    if (!playAttempt(s, bot, revivedBefore, a, error)) {
        reason = error;
        return "cannot_finish";
    }
    // Checked before the result is passed on, so that a win on another theme's level does not
    // count for this one.
    if (a.theme != level.theme) {
        reason = "the game played a " + a.theme + " level instead";
        return "wrong_level";
    }
    reason = a.reason;
    return a.result;
}

}  // namespace

std::string checkHelp() {
    return "usage: aisle check [options]\n\n"
           "Checks the content: builds every scene of content/build.json, every level the level\n"
           "controller lists (with its track), every prefab under resources (hidden, so no game code\n"
           "runs) and every asset and catalogue entry, and reports every error with its file and place.\n"
           "With --play the greedy bot and the idle bot each play every level once from a fresh install\n"
           "(no revive): a level the greedy bot cannot win, or that the idle bot wins, is a problem.\n"
           "Exit status: 0 nothing failed, 1 the problems are listed, 2 bad options or no content.\n\n"
           "options:\n" +
           formatOptions(checkOptions());
}

int runCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle check", args, checkOptions(), checkHelp(), out, err, parsed)) return *done;
    if (!parsed.positional.empty()) {
        err << "aisle check: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    // An unreadable number leaves the optional empty and ends in the same message as one out of
    // range. 0.25 itself is still accepted.
    auto frame = parseNumber(parsed.get("frame", "0.0333333333"));
    if (!frame || *frame <= 0 || *frame > 0.25) {
        err << "aisle check: --frame must be a number of seconds above 0 and at most 0.25\n";
        return 2;
    }
    auto root = contentRootOption(parsed, "aisle check", err);
    if (!root) return 2;
    std::error_code ec;
    if (!fs::is_directory(*root, ec)) {
        err << "aisle check: no content directory \"" << *root << "\"\n";
        return 2;
    }

    Problems problems;
    Counts counts;
    std::vector<LevelEntry> levels;
    checkContent(*root, problems, counts, levels);
    out << "aisle check: " << counts.scenes << " scenes, " << counts.levels << " levels, " << counts.prefabs
        << " prefabs, " << counts.assets << " assets\n";

    if (parsed.has("play")) {
        for (const LevelEntry& level : levels) {
            // A separate list for each level, shared by both bots: an error they both meet appears
            // once, and the label added below tells it apart from the same error in another level.
            Problems playing;
            std::string greedyWhy, idleWhy;
            std::string greedy =
                playLevel(*root, level, BotKind::Greedy, static_cast<float>(*frame), playing, greedyWhy);
            std::string idle = playLevel(*root, level, BotKind::Idle, static_cast<float>(*frame), playing, idleWhy);
            std::string label = level.theme + " level " + std::to_string(level.index) + " (\"" + level.name + "\")";
            out << "aisle check: " << label << ": greedy=" << greedy << " idle=" << idle << "\n";
            for (const std::string& p : playing.all()) problems.add(label + ": " + p);
            // Anything but "complete" counts against the greedy bot, including "cannot_launch" and
            // "wrong_level". The idle bot is only faulted for a win.
            if (greedy != "complete")
                problems.add(label + ": the greedy bot cannot win it (" + greedy +
                             (greedyWhy.empty() ? "" : ": " + greedyWhy) + ")");
            if (idle == "complete") problems.add(label + ": the idle bot wins it without steering");
        }
    }

    // Problems go to the error stream, while the counts and the per-level results went to the
    // normal output.
    for (const std::string& p : problems.all()) err << "aisle check: " << p << "\n";
    if (!problems.all().empty()) {
        err << "aisle check: " << problems.all().size() << " problem" << (problems.all().size() == 1 ? "" : "s")
            << "\n";
        return 1;
    }
    out << "aisle check: no problems\n";
    return 0;
}

}  // namespace app
