// The sound service on its own: one-shots, quiet one-shots and music behind the player's sound
// switch, the crowd's reactions at their fixed level, clips picked per type, the dance music by
// theme, and one service for the whole process.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/SoundManager.h"
#include "engine/Audio.h"
#include "engine/World.h"
#include "flow/Splash.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Each test drives one SoundManager and compares what the audio system recorded, reduced to source
// id, clip name and scale, with the plays it expects. The fixture builds that manager with four
// separate sources and a small clip table, and the source ids tell which channel a sound went
// through. Reading the recording also empties it, so a test reads once to discard earlier plays
// and again to get only its own.
struct Heard {
    int source;
    std::string clip;
    float scale;
    bool operator==(const Heard&) const = default;
};

class SoundManagerTest : public SessionTest {
protected:
    SoundManager* sound = nullptr;
    AudioSource *oneShot = nullptr, *quiet = nullptr, *music = nullptr, *dance = nullptr;
    // clip() hands out plain pointers to these clips. Growing the vector moves only the
    // unique_ptrs, so pointers already given to a clip table stay valid until the fixture goes.
    std::vector<std::unique_ptr<AudioClip>> clips;

    void SetUp() override {
        startSession(3);
        sound = service("Sound");
    }
    void TearDown() override { endSession(); }

    AudioClip* clip(const std::string& name) {
        clips.push_back(std::make_unique<AudioClip>());
        clips.back()->name = "Sounds/" + name;
        return clips.back().get();
    }
    AudioSource* source(Object* o) {
        auto* s = o->addComponent<AudioSource>();
        // A source that started by itself would add a play that no test asked for.
        s->playOnAwake = false;
        return s;
    }
    // Overwrites the fixture's four source pointers, so after a second call they belong to the
    // newer object.
    SoundManager* service(const std::string& name) {
        world->beginConstruction();
        Object* o = world->createObject(name);
        auto* s = o->addComponent<SoundManager>();
        s->BgSound = music = source(o);
        s->OneShotSound = oneShot = source(o);
        s->OneShotVolumeLow = quiet = source(o);
        s->TikTokDanceMusic = dance = source(o);
        // Covers one clip, several clips and an empty list; types left out, such as Fall or
        // IndianBg, serve as the missing entries.
        s->soundData = {{SoundType::PickGem, {clip("PickGem")}},
                        {SoundType::PickBadObj, {clip("Bad1"), clip("Bad2"), clip("Bad3")}},
                        {SoundType::BG, {clip("BG")}},
                        {SoundType::ChineseBg, {clip("ChineseBg")}},
                        {SoundType::Kiss, {}}};
        s->GuysSound = {clip("GuysCheer"), clip("GuysWow")};
        s->TikTokClips = {clip("TikTokChinese"), clip("TikTokIndian"), clip("TikTokDefault")};
        world->endConstruction();
        return s;
    }

    std::vector<Heard> heard() {
        std::vector<Heard> out;
        for (auto& r : world->system<AudioSystem>().recording()->take())
            if (r.kind == AudioRecord::Kind::Play) out.push_back({r.sourceId, r.event.clipName, r.event.volumeScale});
        return out;
    }
};

TEST_F(SoundManagerTest, EverySoundFollowsTheSwitchExceptTheCrowd) {
    for (int onOff : {1, 0}) {
        SCOPED_TRACE(onOff);
        GameData::SoundVolume(onOff);
        // Drops what the previous pass left behind, such as its PlayBG, so the list below holds
        // this pass only.
        heard();
        const float on = static_cast<float>(onOff);
        sound->PlayOnShot(SoundType::PickGem, 0.7f);
        sound->PlayOnShot_Volume(SoundType::PickGem, 0.5f);
        sound->OnClick();  // no clip for OnClick in this table
        sound->GuysReact(1);
        // With the switch off the plays are still expected, at scale 0 instead of 0.7 and 0.5. The
        // crowd's 0.6 is the same in both passes.
        EXPECT_EQ(heard(), (std::vector<Heard>{{oneShot->id(), "Sounds/PickGem", 0.7f * on},
                                               {quiet->id(), "Sounds/PickGem", 0.5f * on},
                                               {oneShot->id(), "Sounds/GuysWow", 0.6f}}));
        sound->PlayBG(SoundType::BG, 0.7f);
        EXPECT_EQ(music->clip->name, "Sounds/BG");
        EXPECT_FLOAT_EQ(music->volume(), 0.7f * on);
        EXPECT_TRUE(music->isPlaying());
    }
}

TEST_F(SoundManagerTest, ClipsArePickedPerTypeAndMissingOnesPlayNothing) {
    std::set<std::string> bad;
    // If the three clips are equally likely, 40 picks miss one of them about 3 times in ten
    // million.
    for (int i = 0; i < 40; ++i) {
        sound->PlayOnShot(SoundType::PickGem);
        sound->PlayOnShot(SoundType::PickBadObj);
        for (const Heard& h : heard()) {
            if (h.clip == "Sounds/PickGem") continue;
            bad.insert(h.clip);
        }
    }
    EXPECT_EQ(bad, (std::set<std::string>{"Sounds/Bad1", "Sounds/Bad2", "Sounds/Bad3"}));

    // No entry, an entry without clips, a crowd reaction beyond the list.
    sound->PlayOnShot(SoundType::Fall);
    sound->PlayOnShot(SoundType::Kiss);
    sound->PlayOnShot_Volume(SoundType::ChestBoxOpen);
    // The crowd list holds two clips, so 2 is just past its end and -1 just before its start.
    sound->GuysReact(2);
    sound->GuysReact(-1);
    EXPECT_TRUE(heard().empty());
}

TEST_F(SoundManagerTest, BackgroundSwitchesItsClipAndStartsAgain) {
    sound->PlayBG(SoundType::BG, 0.7f);
    world->step(0.5f);
    sound->PlayBG(SoundType::ChineseBg, 0.55f);
    EXPECT_EQ(music->clip->name, "Sounds/ChineseBg");
    EXPECT_FLOAT_EQ(music->volume(), 0.55f);
    heard();
    sound->PlayBG(SoundType::ChineseBg, 0.55f);
    // The recorded scale is 1 because the 0.55 sits on the source's volume, not on the play.
    EXPECT_EQ(heard(), (std::vector<Heard>{{music->id(), "Sounds/ChineseBg", 1}})) << "the same clip starts over";
    // A type without an entry leaves the music as it is.
    sound->PlayBG(SoundType::IndianBg, 1);
    EXPECT_EQ(music->clip->name, "Sounds/ChineseBg");
    EXPECT_FLOAT_EQ(music->volume(), 0.55f);
    EXPECT_TRUE(heard().empty());
}

TEST_F(SoundManagerTest, DanceMusicFollowsTheTheme) {
    const std::pair<const char*, const char*> cases[] = {
        {"Chinese", "Sounds/TikTokChinese"}, {"Indian", "Sounds/TikTokIndian"}, {"Default", "Sounds/TikTokDefault"}};
    for (auto [theme, expected] : cases) {
        SCOPED_TRACE(theme);
        // The theme changes under the same service, so PlayTiktok has to look it up on each call.
        Splash::ThemeName = theme;
        sound->PlayTiktok();
        EXPECT_EQ(dance->clip->name, expected);
        EXPECT_TRUE(dance->isPlaying());
    }
}

TEST_F(SoundManagerTest, OneServiceLivesForTheWholeProcess) {
    ASSERT_EQ(SoundManager::Instance.get(), sound);
    EXPECT_EQ(sound->object().scene(), &world->persistentScene());
    // A Ref turns false once its object is destroyed; a plain pointer would dangle after the step
    // below.
    Ref<SoundManager> second(service("Sound (2)"));
    world->step(0.02f);
    EXPECT_EQ(SoundManager::Instance.get(), sound);
    EXPECT_FALSE(second) << "the newcomer's object is gone";
    world->destroy(&sound->object());
    world->step(0.02f);
    // Destroying the surviving service must also clear Instance, or callers would still find it.
    EXPECT_FALSE(SoundManager::Instance);
}

}  // namespace
