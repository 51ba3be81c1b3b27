// A session test that builds its small level in code: the game manager and its levels, a one-shot
// sound player, clips and prefabs the test owns, frames of fixed length, and counts of what the
// session recorded (sounds played).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Content.h"
#include "tests/support/SessionTest.h"

class GameManager;
class LevelProperties;
class SoundManager;

class CodeLevelTest : public SessionTest {
protected:
    static constexpr float kFrame = 0.02f;  // one physics step per frame

    void frames(int n, float seconds = kFrame);
    void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }
    // Steps until the condition holds and answers the game time it took; -1 after `limit` seconds.
    float timeUntil(const std::function<bool()>& condition, float limit = 20);

    // A clip the test owns; headless runs take its length as written here.
    engine::AudioClip* clip(const std::string& name, float length = 1);
    // A prefab of the object tree `json`, owned by the test and built in this session's world.
    engine::Prefab* prefab(const std::string& name, const std::string& json);

    // The sound player on `services`, playing its one-shots through a source of its own that stays
    // silent until asked.
    SoundManager* addSoundManager(engine::Object* services);
    // The game manager, kept in `gm`.
    GameManager* addGameManager();
    // A level with its properties, the next on the game manager's list.
    LevelProperties* addLevel(const std::string& name = "Level 1");

    // How often `clipName` was played (one-shots only, when asked).
    int plays(const std::string& clipName, bool oneShotOnly = false);

    GameManager* gm = nullptr;

private:
    std::vector<std::unique_ptr<engine::AudioClip>> clips_;
    std::vector<std::unique_ptr<engine::Prefab>> prefabs_;
};
