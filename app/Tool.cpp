// `aisle tool shaders list|convert|variants --scene NAME`: builds the scene headless and runs the
// shader tools its objects carry, printing what they report. The game itself never runs them.
#include "app/Tool.h"

#include <functional>

#include "app/Args.h"
#include "app/Paths.h"
#include "device/ShaderTools.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "session/Game.h"

using namespace engine;

namespace app {

namespace {

const std::vector<OptionSpec>& toolOptions() {
    static const std::vector<OptionSpec> list{
        {"scene", true, "the scene to work on (default GamePlay)"},
        {"content", true, "the content directory (default: found from the executable)"},
    };
    return list;
}

const char* kToolHelp =
    "usage: aisle tool shaders list|convert|variants [--scene NAME] [--content DIR]\n"
    "  list      every material under each ChangeShader of the scene, with its shader\n"
    "  convert   moves each ChangeShader's materials from its fromShader to its toShader\n"
    "  variants  adds each EditShaderVarients' variants to its collection\n";

// Runs the action on each T in the scene and prints what it logged. Returns 1 when the scene has
// no such object, otherwise 0, even if the tools logged errors.
template <class T>
int runOn(World& world, const std::string& scene, const std::function<void(T&)>& action, const char* type,
          std::ostream& out, std::ostream& err) {
    auto tools = world.findObjectsOfType<T>(true);
    if (tools.empty()) {
        err << "aisle tool: scene \"" << scene << "\" has no " << type << "\n";
        return 1;
    }
    // Building the scene has logged lines already; remembering the count here keeps them out of
    // the output.
    size_t from = world.log().lines().size();
    for (T* t : tools) action(*t);
    const auto& lines = world.log().lines();
    // Errors go to `out` with the rest, marked by a prefix, so they stay in the order they were
    // logged.
    for (size_t i = from; i < lines.size(); ++i)
        out << (lines[i].level == LogLevel::Error ? "error: " : "") << lines[i].text << "\n";
    return 0;
}

}  // namespace

// Returns 2 for wrong arguments or a scene that could not be built, and otherwise the result of
// runOn. startCommand may end the command earlier with a code of its own.
int runToolCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle tool", args, toolOptions(), kToolHelp, out, err, parsed)) return *done;
    // Exactly two words are accepted, so an extra word after the action is refused too.
    if (parsed.positional.size() != 2 || parsed.positional[0] != "shaders") {
        err << "aisle tool: expected \"shaders list\", \"shaders convert\" or \"shaders variants\"\n" << kToolHelp;
        return 2;
    }
    const std::string& action = parsed.positional[1];
    // Checked before the game is created, so a mistyped action does not cost a scene load. It also
    // lets the last return below stand for "variants" without a test.
    if (action != "list" && action != "convert" && action != "variants") {
        err << "aisle tool: unknown shaders action \"" << action << "\"\n" << kToolHelp;
        return 2;
    }
    auto root = contentRootOption(parsed, "aisle tool", err);
    if (!root) return 2;
    GameOptions options;
    options.contentRoot = *root;
    // Also passed to runOn, which names this scene in its message when the tool is not found.
    options.startScene = parsed.get("scene", "GamePlay");
    std::string error;
    auto game = Game::create(options, error);
    if (!game) {
        err << "aisle tool: " << error << "\n";
        return 2;
    }
    // The scene as it stands once its asynchronous loads (the level's track) are in.
    for (int i = 0; i < 60; ++i) game->step(1.0f / 60.0f);
    World& world = game->world();
    if (action == "list")
        return runOn<ChangeShader>(
            world, options.startScene, [](ChangeShader& c) { c.GetShadersName(); }, "ChangeShader", out, err);
    if (action == "convert")
        return runOn<ChangeShader>(
            world, options.startScene, [](ChangeShader& c) { c.ConvertShader(); }, "ChangeShader", out, err);
    // Only "variants" can reach this line.
    return runOn<EditShaderVarients>(
        world, options.startScene, [](EditShaderVarients& e) { e.Add(); }, "EditShaderVarients", out, err);
}

}  // namespace app
