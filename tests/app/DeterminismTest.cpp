// The whole game as one deterministic function: level 1 of the shipped content, played by the
// greedy bot from the gameplay scene until a result panel shows, must always give the same hash of
// every frame's object positions and score, the poses animators give their parts, the store at the
// end, and the log and platform events.
// A change that moves any of them on purpose updates the constant below (the failure prints it).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <variant>

#include "app/Bot.h"
#include "engine/Animator.h"
#include "engine/Device.h"
#include "engine/Signal.h"
#include "flow/GameManager.h"
#include "session/Game.h"

using namespace engine;

namespace {

// FNV-1a, 64 bits: simple, and the same on every compiler and machine.
class Hash {
public:
    void bytes(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        bytes("\n", 1);
    }
    void number(float f) {
        uint32_t bits = std::bit_cast<uint32_t>(f);
        bytes(&bits, sizeof bits);
    }

    void number(int64_t i) { bytes(&i, sizeof i); }
    uint64_t value = 0xcbf29ce484222325ull;
};

std::string hex(uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(16) << std::setfill('0') << v;
    return s.str();
}

// Parts an animator moves: their clips also turn and scale them, which their own positions do not show.
bool animated(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->getComponent<Animator>()) return true;
    return false;
}

struct Played {
    uint64_t positions = 0, store = 0, transcript = 0;
    int frames = 0;
    size_t objects = 0, storeKeys = 0, lines = 0;
    bool atAltar = false;
};

Played playLevelOne() {
    Played run;
    std::string logText;
    ScopedConnection logLines;
    app::GameOptions options;
    options.contentRoot = AISLE_SOURCE_DIR "/content";
    options.seed = 5;
    options.startScene = "GamePlay";
    options.prepare = [&](World& w) {
        logLines = w.log().onLine.connect([&](const LogLine& l) { logText += l.text + "\n"; });
    };
    options.release = [&](World&) { logLines.disconnect(); };
    std::string error;
    auto game = app::Game::create(options, error);
    EXPECT_TRUE(game) << error;
    if (!game) return run;
    World& world = game->world();
    const float frame = 1.0f / 60.0f;
    for (int i = 0; i < 3; ++i) game->step(frame);

    app::Bot bot(world, app::BotKind::Greedy);
    bot.startRun();
    Hash positions;
    for (run.frames = 0; run.frames < 60 * 120; ++run.frames) {
        GameManager* gm = GameManager::instane.get();
        if (!gm) break;
        auto shown = [](const Ref<Object>& o) { return o && o->activeInHierarchy(); };
        if (shown(gm->CompleteScreen) || shown(gm->FailScreen) || shown(gm->ReviveScreen) || shown(gm->dressUp_Panel)) {
            run.atAltar = shown(gm->CompleteScreen) || shown(gm->dressUp_Panel);
            break;
        }
        auto objects = world.allObjects();
        run.objects = objects.size();
        for (Object* o : objects) {
            const Transform& t = o->transform();
            for (float f : {t.position().x, t.position().y, t.position().z}) positions.number(f);
            if (!animated(*o)) continue;
            Quat r = t.localRotation();
            Vec3 s = t.localScale();
            for (float f : {r.x, r.y, r.z, r.w, s.x, s.y, s.z}) positions.number(f);
        }
        positions.number(gm->score);
        bot.frame();
        game->step(frame);
    }
    run.positions = positions.value;

    Hash store;
    auto saved = world.store().snapshot();
    run.storeKeys = saved.size();
    for (auto& [key, value] : saved) {
        store.text(key);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>)
                    store.text(v);
                else if constexpr (std::is_same_v<V, float>)
                    store.number(v);
                else
                    store.number(static_cast<int64_t>(v));
            },
            value);
    }
    run.store = store.value;

    Hash transcript;
    transcript.text(logText);
    const auto& events = world.system<Platform>().events().events();
    for (auto& e : events) transcript.text(e.toJson().dump());
    run.lines = static_cast<size_t>(std::count(logText.begin(), logText.end(), '\n')) + events.size();
    run.transcript = transcript.value;
    return run;
}

TEST(Determinism, LevelOnePlayedByTheBotHashesToTheSameValues) {
    Played run = playLevelOne();
    ASSERT_TRUE(run.atAltar) << "the greedy bot reaches the altar of level 1 (" << run.frames << " frames)";
    EXPECT_GT(run.objects, 100u) << "the level's objects are in the hash";
    EXPECT_GT(run.storeKeys, 0u);
    EXPECT_GT(run.lines, 0u);
    const uint64_t kPositions = 0xdc7ed1f3adcfc850, kStore = 0xe93a00ad42bc1daa, kTranscript = 0x85732c16c126fe7d;
    const int kFrames = 2148;
    EXPECT_EQ(run.frames, kFrames);
    EXPECT_EQ(run.positions, kPositions) << "actual positions hash " << hex(run.positions);
    EXPECT_EQ(run.store, kStore) << "actual store hash " << hex(run.store);
    EXPECT_EQ(run.transcript, kTranscript) << "actual transcript hash " << hex(run.transcript);
}

}  // namespace
