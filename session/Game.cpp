/*
 * Builds a ready-to-step game from its options and advances it frame by frame. Creation goes in a
 * fixed order: content root and storage, screen, the caller's prepare hook, the services prefab,
 * then the first scene. Any failed stage fills in error and returns null, which destroys the
 * half-built game.
 */
#include "session/Game.h"

#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/DurableStore.h"
#include "engine/FileServices.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/Services.h"
#include "engine/UI.h"

using namespace engine;

namespace app {

Game::~Game() {
    // Runs while the session, and so its world, still exists. A create that fails also ends here,
    // so release may be given a world that prepare never saw.
    if (release && session) release(session->world());
}

void Game::step(float frameSeconds) {
    World& w = world();
    w.step(frameSeconds);
    // Notices are collected after the step, so those the store raised during it show in the same
    // frame.
    for (const std::string& text : w.store().takeNotices()) w.system<Platform>().showToast(text, true);
}

std::unique_ptr<Game> Game::create(const GameOptions& options, std::string& error) {
    std::unique_ptr<Game> game(new Game());
    game->release = options.release;
    bool rootUsable = true;
    game->session = std::make_unique<GameSession>(options.seed, [&](World& world) {
        auto& resources = world.system<Resources>();
        // The setup callback has no result to return, so the outcome leaves through this captured
        // flag, which is tested once the session is built.
        rootUsable = resources.setRoot(options.contentRoot);
        if (!rootUsable) return;
        resources.shareParsedContent(options.parsedContent);
        // Without a data directory the world keeps the store, analytics and remote config it came
        // with.
        if (options.dataDir.empty()) return;
        world.setStore(openDurableStore(options.dataDir, &world.log()));
        // Analytics are kept in the data directory and still reach the platform event log.
        auto& services = world.system<Services>();
        // The analytics object outlives this callback, so its clock captures a pointer to the
        // world by value.
        World* clockSource = &world;
        services.setAnalytics(std::make_unique<FileAnalytics>(
            options.dataDir, world.log(), [clockSource] { return clockSource->time().unscaledTime(); },
            std::make_unique<RecordingAnalytics>(world.system<Platform>().events())));
        services.setRemoteConfig(std::make_unique<FileRemoteConfig>(options.dataDir, world.log()));
    });
    if (!rootUsable) {
        error = "content directory \"" + options.contentRoot + "\" cannot be used";
        return nullptr;
    }
    World& world = game->world();
    auto& resources = world.system<Resources>();

    auto& ui = world.system<UISystem>();
    if (!ui.setScreenSize(options.screenWidth, options.screenHeight)) {
        error = "screen size " + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight) +
                " is not usable";
        return nullptr;
    }
    // The rendered screen is the same phone: the camera rig reads its shape, the performance tier
    // its resolution.
    auto& screen = world.system<RenderSystem>().screen();
    screen.setDisplay({options.screenWidth, options.screenHeight, 60}, screen.dpi());
    // The hook sees the content root, storage and screen already set, but comes before any prefab
    // or scene is created here.
    if (options.prepare) options.prepare(world);

    // The long-lived services exist before any scene, whichever scene the game starts in.
    if (auto* services = resources.loadPrefab("Prefabs/Services")) {
        if (Object* o = instantiate(*services)) world.dontDestroyOnLoad(o);
    } else {
        error = "content has no Prefabs/Services";
        return nullptr;
    }

    auto& scenes = world.system<SceneManager>();
    // A named start scene is used as given; the build list is read only when none is named, and
    // its first entry is taken.
    std::string first = options.startScene;
    if (first.empty()) {
        const auto& list = scenes.buildList();
        if (list.empty()) {
            error = "content/build.json lists no scenes";
            return nullptr;
        }
        first = list.front();
    }
    if (!scenes.loadSceneNow(first)) {
        error = "scene \"" + first + "\" cannot be built";
        return nullptr;
    }
    return game;
}

}  // namespace app
