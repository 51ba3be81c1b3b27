/*
 * Builds one game from its options and takes it apart again. create() clears the process-wide
 * statics, makes the world, sets up content, store, services, static bindings and screen in that
 * order, runs the caller's hook, and then loads the services prefab and the first scene. Several
 * game classes reach the world through static pointers bound here, so two games cannot be alive
 * side by side: the later one would take over the bindings, and the destruction of either clears
 * them.
 */
#include "app/Game.h"

#include "app/GameTypes.h"
#include "appearance/UpdateDress.h"
#include "device/SoundManager.h"
#include "device/UIUpdate.h"
#include "device/VibrationOld.h"
#include "engine/Content.h"
#include "engine/FileServices.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/Services.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "meta/ThemesPanel.h"
#include "monetization/AdsManager.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/ConsentManager.h"
#include "monetization/InternetPanelManager.h"
#include "runner/FixedTouchField.h"

using namespace engine;

namespace app {

// A new static with game state belongs in this list, or its value would carry over from one game
// to the next within a process.
void resetProcessStatics() {
    Splash::ResetStatics();
    GameManager::instane.reset();
    GameManager::IsCommingAgain = false;
    GameManager::AgainPosition = {};
    GameManager::SimpleSelfie = false;
    GameManager::User_TryAgain = false;
    GameManager::s_Curve.clear();
    GameManager::FromDressShop = false;
    GameManager::From_Shop = false;
    FixedTouchField::TouchDist = {};
    FixedTouchField::Pressed = false;
    FixedTouchField::Flag = false;
    GameData::Temp_Coins = 0;
    AdsIntervalManager::CanShow = false;
    AnalyticsManager::PlacementName.clear();
    AdsManager::ResetStatics();
    ConsentManager::ResetStatics();
    InternetPanelManager::ResetStatics();
    ThemesPanel::ToShop = false;
    UIUpdate::oldvalue = 0;
    UpdateDress::ResetStatics();
}

Game::~Game() {
    // The bindings point into the world, so they are cleared while it still exists; after the
    // reset they would dangle. This also runs when create() gives up halfway, since the half-built
    // game is destroyed on the way out.
    GameData::Bind(nullptr);
    VibrationOld::Bind(nullptr);
    AnalyticsManager::Bind(nullptr);
    AdsManager::Bind(nullptr);
    worldPtr.reset();
}

std::unique_ptr<Game> Game::create(const GameOptions& options, std::string& error) {
    resetProcessStatics();
    std::unique_ptr<Game> game(new Game());
    game->worldPtr = std::make_unique<World>(options.seed);
    World& world = *game->worldPtr;
    registerGameTypes(world.types());

    auto& resources = world.system<Resources>();
    if (!resources.setRoot(options.contentRoot)) {
        error = "content directory \"" + options.contentRoot + "\" cannot be used";
        return nullptr;
    }
    if (!options.dataDir.empty()) world.setStore(SqliteStore::open(options.dataDir, &world.log()));
    // Binds the address of the store the world has now, so it has to follow setStore(): the
    // world's earlier store would otherwise be the one bound.
    GameData::Bind(&world.store());
    if (!options.dataDir.empty()) {
        // Analytics are kept in the data directory and still reach the platform event log.
        auto& services = world.system<Services>();
        World* clockSource = &world;
        services.setAnalytics(std::make_unique<FileAnalytics>(
            options.dataDir, world.log(), [clockSource] { return clockSource->time().unscaledTime(); },
            std::make_unique<RecordingAnalytics>(world.system<Platform>().events())));
        services.setRemoteConfig(std::make_unique<FileRemoteConfig>(options.dataDir, world.log()));
    }
    // Likewise taken only after setAnalytics() may have put another object in place.
    AnalyticsManager::Bind(&world.system<Services>().analytics());
    AdsManager::Bind(&world);
    VibrationOld::Bind(&world.system<Platform>());

    auto& ui = world.system<UISystem>();
    if (!ui.setScreenSize(options.screenWidth, options.screenHeight)) {
        error = "screen size " + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight) +
                " is not usable";
        return nullptr;
    }
    ui.setCallHandler([](Component& source, const std::string& call) { return runNamedCall(source, call); });
    if (options.prepare) options.prepare(world);

    // The long-lived services exist before any scene, whichever scene the game starts in.
    if (auto* services = resources.loadPrefab("Prefabs/Services")) {
        if (Object* o = instantiate(*services)) world.dontDestroyOnLoad(o);
    } else {
        error = "content has no Prefabs/Services";
        return nullptr;
    }

    auto& scenes = world.system<SceneManager>();
    std::string first = options.startScene;
    // An empty start scene means the first entry of the build list; a named one is tried as it is,
    // without a look at that list.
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
