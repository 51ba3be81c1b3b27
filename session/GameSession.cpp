/*
 * Starts a world in a fixed order: statics reset, component types registered, the caller's set-up,
 * then the facades pointed at the world. The facades are process-wide and hold one binding each,
 * so two sessions cannot overlap: the later one takes over the bindings, and whichever ends first
 * clears them.
 */
#include "session/GameSession.h"

#include "appearance/AppearanceTypes.h"
#include "device/DeviceTypes.h"
#include "device/PerformanceSettings.h"
#include "device/VibrationOld.h"
#include "endings/EndingsTypes.h"
#include "engine/Device.h"
#include "engine/EngineTypes.h"
#include "engine/Services.h"
#include "engine/StaticReset.h"
#include "flow/FlowTypes.h"
#include "meta/MetaTypes.h"
#include "monetization/AdsManager.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/MonetizationTypes.h"
#include "runner/RunnerTypes.h"
#include "shared/GameData.h"

void registerGameTypes(engine::TypeRegistry& types) {
    engine::registerEngineTypes(types);
    registerDeviceTypes(types);
    registerMonetizationTypes(types);
    registerFlowTypes(types);
    registerAppearanceTypes(types);
    registerEndingsTypes(types);
    registerRunnerTypes(types);
    registerMetaTypes(types);
}

GameSession::GameSession(uint64_t seed, const std::function<void(engine::World&)>& setUp) {
    engine::StaticReset::resetAll();
    worldPtr = std::make_unique<engine::World>(seed);
    registerGameTypes(worldPtr->types());
    // GameData is still unbound here after a normal start, so a set-up that reads saved data
    // through it gets Store()'s logic_error; it has to use the world's own store.
    if (setUp) setUp(*worldPtr);
    bindServices();
}

GameSession::~GameSession() {
    // Reset by hand because a member is otherwise destroyed only after this body, when the facades
    // are already unbound.
    worldPtr.reset();
    GameData::Bind(nullptr);
    VibrationOld::Bind(nullptr);
    AnalyticsManager::Bind(nullptr);
    AdsManager::Bind(nullptr);
    engine::StaticReset::resetAll();
}

void GameSession::bindServices() {
    engine::World& world = *worldPtr;
    GameData::Bind(&world.store());
    AnalyticsManager::Bind(&world.system<engine::Services>().analytics());
    AdsManager::Bind(&world);
    VibrationOld::Bind(&world.system<engine::Platform>());
    // Stored as a function, so the remote setting is looked up at each call rather than fixed at
    // session start.
    PerformanceSettings::OptimizeOnLowMemory = [] { return AdsManager::RemoteSettings().OptimizeOnLowMemory; };
}
