/*
 * Builds and drives a small level in the world of the running session, so a session must be
 * started before any of these helpers is called. Clips and prefabs are held through unique_ptr,
 * which keeps the returned pointers valid while the lists grow. Levels are appended to the manager
 * kept in `gm`, so addGameManager has to come before addLevel.
 */
#include "tests/support/CodeLevelTest.h"

#include "device/SoundManager.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

void CodeLevelTest::frames(int n, float seconds) {
    for (int i = 0; i < n; ++i) world->step(seconds);
}

// The condition is tested before the first step, so one that already holds gives 0.
float CodeLevelTest::timeUntil(const std::function<bool()>& condition, float limit) {
    float start = world->time().time();
    while (!condition()) {
        if (world->time().time() - start > limit) return -1;
        frames(1);
    }
    return world->time().time() - start;
}

AudioClip* CodeLevelTest::clip(const std::string& name, float length) {
    clips_.push_back(std::make_unique<AudioClip>());
    clips_.back()->name = name;
    clips_.back()->length = length;
    return clips_.back().get();
}

Prefab* CodeLevelTest::prefab(const std::string& name, const std::string& json) {
    prefabs_.push_back(std::make_unique<Prefab>());
    prefabs_.back()->name = name;
    prefabs_.back()->tree = std::make_shared<const Json>(Json::parse(json));
    prefabs_.back()->world = world;
    return prefabs_.back().get();
}

SoundManager* CodeLevelTest::addSoundManager(Object* services) {
    auto* sound = services->addComponent<SoundManager>();
    auto* source = services->addComponent<AudioSource>();
    // Without this the source could start by itself and add a play to the counts.
    source->playOnAwake = false;
    sound->OneShotSound = source;
    return sound;
}

GameManager* CodeLevelTest::addGameManager() {
    gm = world->createObject("GameManager")->addComponent<GameManager>();
    return gm;
}

LevelProperties* CodeLevelTest::addLevel(const std::string& name) {
    Object* level = world->createObject(name);
    auto* props = level->addComponent<LevelProperties>();
    gm->Scenerio1_Levels.emplace_back(level);
    return props;
}

// One looping play and two one-shots of a clip count as 3, or as 2 with `oneShotOnly`.
int CodeLevelTest::plays(const std::string& clipName, bool oneShotOnly) {
    int n = 0;
    for (auto& r : world->system<AudioSystem>().recording()->records())
        if (r.kind == AudioRecord::Kind::Play && r.event.clipName == clipName && (r.event.oneShot || !oneShotOnly)) ++n;
    return n;
}
