// Scene switching: the build list (content/build.json), loads by name or index that take effect at
// the end of the frame, loads held back until the game allows activation, and the callbacks
// that run once a scene is built. Scene files are content/scenes/<Name>.json object trees.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/Signal.h"
#include "engine/World.h"

namespace engine {

// A scene load over frames: the file is read at the end of the first frame that starts after the
// request (progress 0.9), and the switch happens at that frame end or, while activation is held
// back, at the end of the first frame in which allowSceneActivation is true (progress 1).
class SceneLoadOperation {
public:
    bool allowSceneActivation = true;

    float progress() const { return stage == Stage::Waiting ? 0.0f : stage == Stage::Ready ? 0.9f : 1.0f; }
    // Also true when the load was refused; failed() tells which.
    bool isDone() const { return stage == Stage::Done || failed(); }
    bool failed() const { return !problem.empty(); }
    const std::string& error() const { return problem; }
    const std::string& sceneName() const { return name; }
    int buildIndex() const { return index; }

private:
    friend class SceneManager;
    enum class Stage { Waiting, Ready, Done };
    Stage stage = Stage::Waiting;
    std::string name;
    int index = -1;
    int64_t dueFrame = 0;
    std::shared_ptr<const Json> tree;
    std::string problem;
};

// co_await load: resumes in the first frame after the load is done or refused. A load held back
// by allowSceneActivation is not done: the routine that holds it back must not await it.
WaitAwaiter operator co_await(const std::shared_ptr<SceneLoadOperation>& load);

class SceneManager : public WorldSystem {
public:
    explicit SceneManager(World& world);

    // Scene names in build order; the index of a name is its build index.
    const std::vector<std::string>& buildList();
    int buildIndexOf(const std::string& name);

    // Reads and checks the scene file now and switches at the end of the current frame; false
    // (with a logged reason) when the scene is unknown or its file is missing or malformed, and
    // then nothing changes. Of several loads asked for in one frame, the last one wins.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);
    bool reloadActiveScene();
    // Switches at once: for start-up before the first frame. Asked inside a frame (by a hook, a
    // routine or a system), it logs a warning and switches at the end of the frame as loadScene does.
    bool loadSceneNow(const std::string& name);

    std::string activeSceneName() const { return world.activeScene().name(); }
    int activeSceneBuildIndex() const { return world.activeScene().buildIndex(); }

    // Raised after a scene is built and its objects had awake and onEnable, before their start.
    Signal<Scene&> sceneLoaded;
    // The id form of sceneLoaded.connect, for code that keeps a number.
    using SceneLoaded = std::function<void(Scene&)>;
    int addSceneLoaded(SceneLoaded callback) { return sceneLoaded.addListener(std::move(callback)); }
    void removeSceneLoaded(int id) { sceneLoaded.removeListener(id); }

    // Field-level problems of the latest scene built.
    const ContentErrors& lastLoadErrors() const { return lastErrors; }

    void endOfFrame() override;

private:
    struct Switch {
        int index;
        std::shared_ptr<const Json> tree;
    };
    std::shared_ptr<const Json> readScene(int index, std::string& problem);
    bool refuse(const std::string& reason);
    void activate(int index, const Json& tree);

    World& world;
    std::vector<std::string> names;
    bool listRead = false;
    std::optional<Switch> pendingSwitch;
    bool switchScheduled = false;
    std::vector<std::shared_ptr<SceneLoadOperation>> operations;
    ContentErrors lastErrors;
};

}  // namespace engine
