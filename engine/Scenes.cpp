// Scene switching through the build list, at frame ends only.
#include "engine/Scenes.h"

#include "engine/Resources.h"

namespace engine {

// Resources first, so a scene built inside a frame-end hook never adds a system to the world.
SceneManager::SceneManager(World& world) : world(world) { world.system<Resources>(); }

// Scene indexes in this class are positions in the list returned here. Until the content root is
// known it stays empty, and the file is not tried.
const std::vector<std::string>& SceneManager::buildList() {
    if (listRead) return names;
    Resources& resources = world.system<Resources>();
    if (resources.root().empty()) return names;  // asked again once the root is known
    // Set before the read, so a missing or malformed file is reported once and leaves the list
    // empty instead of being read again on each call.
    listRead = true;
    ContentErrors errors;
    auto list = resources.readJson("build.json", errors);
    if (list) {
        bool valid = list->is_array();
        // One bad entry rejects the whole list, since skipping it would shift the build index of
        // the names after it.
        if (valid)
            for (auto& n : *list) valid = valid && n.is_string() && !n.get<std::string>().empty();
        if (valid)
            for (auto& n : *list) names.push_back(n.get<std::string>());
        else
            errors.add({"build.json", "", "", "", "", "expected a list of scene names, [\"Splash\", \"GamePlay\"]"});
    }
    for (auto& e : errors.list()) resources.report(e);
    return names;
}

int SceneManager::buildIndexOf(const std::string& name) {
    const auto& list = buildList();
    // A name listed twice resolves to its first position.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

bool SceneManager::refuse(const std::string& reason) {
    world.log().error(reason);
    return false;
}

// Returns null with `problem` filled when the index is out of range or the file has errors. The
// world is left as it was, so callers can check a scene before giving up the current one.
std::shared_ptr<const Json> SceneManager::readScene(int index, std::string& problem) {
    const auto& list = buildList();
    if (index < 0 || index >= static_cast<int>(list.size())) {
        problem = "scene index " + std::to_string(index) + " is not in build.json (it lists " +
                  std::to_string(list.size()) + " scenes)";
        return nullptr;
    }
    std::string file = "scenes/" + list[static_cast<size_t>(index)] + ".json";
    ContentErrors errors;
    auto tree = world.system<Resources>().readJson(file, errors);
    if (tree) checkObjectTreeShape(*tree, file, errors);
    if (!errors.empty()) {
        problem = "scene \"" + list[static_cast<size_t>(index)] + "\" not loaded: " + errors.text();
        return nullptr;
    }
    return std::make_shared<const Json>(std::move(*tree));
}

bool SceneManager::loadScene(const std::string& name) {
    int index = buildIndexOf(name);
    if (index < 0) return refuse("scene \"" + name + "\" is not in build.json");
    return loadScene(index);
}

bool SceneManager::loadScene(int buildIndex) {
    std::string problem;
    auto tree = readScene(buildIndex, problem);
    if (!tree) return refuse(problem);
    // A later request in the same frame overwrites this one while the one scheduled hook stays:
    // loads of 1 and then 2 build only 2. A refused request has returned above, leaving an earlier
    // one pending.
    pendingSwitch = Switch{buildIndex, std::move(tree)};
    if (!switchScheduled) {
        switchScheduled = true;
        world.atEndOfFrame([this] {
            // Cleared before activating, so a loadScene call from an awake or a sceneLoaded
            // listener schedules a hook of its own; this one has already taken its switch.
            switchScheduled = false;
            auto next = std::move(pendingSwitch);
            // A moved-from optional still holds a value, so it is emptied explicitly.
            pendingSwitch.reset();
            if (next) activate(next->index, *next->tree);
        });
    }
    return true;
}

bool SceneManager::loadSceneNow(const std::string& name) {
    if (world.stepping()) {
        // The hooks and routines that run now belong to the scene a switch would free.
        world.log().warning("loadSceneNow(\"" + name + "\") inside a frame: the switch waits for the end of the frame");
        return loadScene(name);
    }
    int index = buildIndexOf(name);
    if (index < 0) return refuse("scene \"" + name + "\" is not in build.json");
    std::string problem;
    auto tree = readScene(index, problem);
    if (!tree) return refuse(problem);
    activate(index, *tree);
    return true;
}

bool SceneManager::reloadActiveScene() {
    int index = activeSceneBuildIndex();
    if (index < 0) index = buildIndexOf(activeSceneName());
    if (index < 0) return refuse("the active scene \"" + activeSceneName() + "\" is not in build.json");
    return loadScene(index);
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name) {
    int index = buildIndexOf(name);
    if (index >= 0) return loadSceneAsync(index);
    // This operation never enters `operations`; its problem text alone makes isDone() true, which
    // lets a routine awaiting it resume.
    auto op = std::make_shared<SceneLoadOperation>();
    op->name = name;
    op->problem = "scene \"" + name + "\" is not in build.json";
    refuse(op->problem);
    return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    const auto& list = buildList();
    op->index = buildIndex;
    if (buildIndex >= 0 && buildIndex < static_cast<int>(list.size())) op->name = list[static_cast<size_t>(buildIndex)];
    // Asked for in frame 10, a load is due in 11, so endOfFrame skips it in frame 10. A bad index
    // is queued too and fails once readScene runs.
    op->dueFrame = world.time().frameCount() + 1;
    operations.push_back(op);
    return op;
}

void SceneManager::endOfFrame() {
    if (operations.empty()) return;
    int64_t now = world.time().frameCount();
    // Iterates over a copy because activate runs scene code that may call loadSceneAsync and grow
    // `operations`.
    auto list = operations;
    for (auto& op : list) {
        if (op->stage == SceneLoadOperation::Stage::Waiting && now >= op->dueFrame) {
            op->tree = readScene(op->index, op->problem);
            if (!op->tree) {
                refuse(op->problem);
                continue;
            }
            op->stage = SceneLoadOperation::Stage::Ready;
        }
        // An operation read just above falls through to here and switches in the same pass. One
        // held back keeps its parsed tree and is looked at again at later frame ends.
        if (op->stage == SceneLoadOperation::Stage::Ready && op->allowSceneActivation) {
            auto tree = std::move(op->tree);
            activate(op->index, *tree);
            op->stage = SceneLoadOperation::Stage::Done;
        }
    }
    std::erase_if(operations, [](const auto& op) { return op->isDone(); });
}

// `index` must already have passed readScene. Field-level problems collect in lastErrors without
// stopping the switch, so sceneLoaded is raised even for a scene built with errors.
void SceneManager::activate(int index, const Json& tree) {
    const std::string name = buildList()[static_cast<size_t>(index)];
    lastErrors.clear();
    world.replaceActiveScene(name, index);
    buildObjectTree(world, tree, "scenes/" + name + ".json", lastErrors);
    sceneLoaded.emit(world.activeScene());
}

WaitAwaiter operator co_await(const std::shared_ptr<SceneLoadOperation>& load) {
    // The captured pointer keeps the operation alive while the routine waits; a null one counts as
    // done.
    return waitUntil([load] { return !load || load->isDone(); });
}

}  // namespace engine
