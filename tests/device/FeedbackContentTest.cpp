// The game's own feedback tables: every sound kind has a clip to play and every effect kind a
// template, and the effects that only their owners remove keep playing until then.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "engine/Content.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "session/Game.h"
#include "tests/support/ShippedGame.h"

using namespace engine;

namespace {

TEST(FeedbackContentTest, EveryKindHasItsClipOrEffect) {
    auto game = test_support::launchShippedGame();
    ASSERT_TRUE(game);
    SoundManager* sound = SoundManager::Instance.get();
    ASSERT_NE(sound, nullptr);
    for (int i = 0; i <= static_cast<int>(SoundType::ChineseBg); ++i) {
        auto type = static_cast<SoundType>(i);
        SCOPED_TRACE(enumName(type));
        const SoundClass* entry = nullptr;
        for (auto& e : sound->soundData)
            if (e.Type == type && !entry) entry = &e;
        ASSERT_NE(entry, nullptr);
        ASSERT_FALSE(entry->clip.empty());
        for (auto& c : entry->clip) EXPECT_TRUE(c) << "a clip that is not in the catalogue";
    }
    EXPECT_EQ(sound->TikTokClips.size(), 3u);
    EXPECT_GE(sound->GuysSound.size(), 2u) << "the kiss and the rejection each have a reaction";
    for (auto* source : {&sound->OneShotSound, &sound->OneShotVolumeLow, &sound->BgSound, &sound->TikTokDanceMusic})
        EXPECT_TRUE(*source);

    ParticleManager* particles = ParticleManager::Instance.get();
    ASSERT_NE(particles, nullptr);
    for (int i = 0; i <= static_cast<int>(ParticleType::PickFat); ++i) {
        auto type = static_cast<ParticleType>(i);
        SCOPED_TRACE(enumName(type));
        Object* copy = particles->spawnParticles(type);
        ASSERT_NE(copy, nullptr);
        auto* system = copy->getComponentInChildren<ParticleSystem>(true);
        ASSERT_NE(system, nullptr);
        // Smells are toggled off by the piece they sit on, stars by the recovery, markers with their
        // item and hearts with the ending; the rest play once and are cleaned up by the service.
        bool ownersRemoveIt = type == ParticleType::SmellClouds || type == ParticleType::SmellCloudsTrail ||
                              type == ParticleType::circlingStar || type == ParticleType::ThumbUp ||
                              type == ParticleType::ThumbDown || type == ParticleType::Hearts;
        if (ownersRemoveIt) {
            EXPECT_TRUE(system->looping);
        }
    }
}

}  // namespace
