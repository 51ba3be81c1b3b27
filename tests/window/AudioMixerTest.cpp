// The mixer behind the audio device: what the engine's audio sources ask for is what is heard.
#include <gtest/gtest.h>

#include <cmath>

#include "window/AudioMixer.h"

using namespace engine;
using namespace window;

namespace {

constexpr int kRate = 8000;

AudioPlayEvent event(int source, const std::string& clip, float volume = 1, bool loop = false, bool oneShot = false) {
    AudioPlayEvent e;
    e.sourceId = source;
    e.clipName = clip;
    e.volume = volume;
    e.loop = loop;
    e.oneShot = oneShot;
    return e;
}

// The loudest sample of the next `frames`.
float loudness(AudioMixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    m.mix(out.data(), frames);
    float p = 0;
    for (float s : out) p = std::max(p, std::fabs(s));
    return p;
}

}  // namespace

TEST(AudioMixer, MainClipsReplaceEachOtherWhileOneShotsAddUp) {
    AudioMixer m(kRate);
    m.play(event(1, "Sounds/BG", 1, true));
    m.play(event(1, "Sounds/ChineseBg", 1, true));
    EXPECT_EQ(m.voiceCount(), 1);
    m.play(event(1, "Sounds/PickGem", 1, false, true));
    m.play(event(1, "Sounds/PickGem", 1, false, true));
    m.play(event(2, "Sounds/OnClick"));
    EXPECT_EQ(m.voiceCount(), 4);
    m.stop(1);  // the main clip and its one-shots
    EXPECT_EQ(m.voiceCount(), 1);
}

TEST(AudioMixer, ShortSoundsEndAndLoopsGoOn) {
    AudioMixer m(kRate);
    m.play(event(1, "OnClick"));
    m.play(event(2, "BG", 1, true));
    float clipSeconds = m.clips().get("BG")->seconds();
    loudness(m, static_cast<int>(kRate * (clipSeconds + 1)));
    EXPECT_EQ(m.voiceCount(), 1);  // the click is over, the music wrapped round
    EXPECT_GT(loudness(m, kRate), 0.05f);
}

TEST(AudioMixer, VolumeMuteAndPauseAreHeard) {
    AudioMixer m(kRate);
    m.play(event(1, "BG", 0.8f, true));
    float full = loudness(m, kRate);
    ASSERT_GT(full, 0.05f);
    m.setVolume(1, 0);  // the sound switch off, or a muted source
    EXPECT_EQ(loudness(m, kRate / 4), 0.0f);
    m.setVolume(1, 0.8f);
    m.pause(1);
    EXPECT_EQ(loudness(m, kRate / 4), 0.0f);
    EXPECT_EQ(m.voiceCount(), 1);  // held, not ended
    m.resume(1);
    EXPECT_GT(loudness(m, kRate), 0.05f);
}

TEST(AudioMixer, OneShotsKeepTheirOwnScaleUnderTheSourceVolume) {
    AudioMixer alone(kRate);
    auto shot = event(1, "PickGoodObj", 1, false, true);
    alone.play(shot);
    float loud = loudness(alone, kRate / 10);

    AudioMixer scaled(kRate);
    shot.volumeScale = 0.5f;
    shot.volume = 0.5f;
    scaled.play(shot);
    scaled.setVolume(1, 1.0f);  // the source at full volume: the one-shot stays at half
    EXPECT_NEAR(loudness(scaled, kRate / 10), loud * 0.5f, 1e-4f);
}

TEST(AudioMixer, TakingOverASoundStartsWhereItWas) {
    AudioMixer m(kRate);
    auto late = event(1, "OnClick");
    late.startTime = 5;  // long after the click ended: nothing to hear
    m.play(late);
    EXPECT_EQ(m.voiceCount(), 0);

    auto music = event(2, "BG", 1, true);
    music.startTime = 100;  // a looping clip picks up inside its loop
    m.play(music);
    EXPECT_EQ(m.voiceCount(), 1);
    EXPECT_GT(loudness(m, kRate), 0.05f);
}

TEST(AudioMixer, ManyVoicesNeverLeaveTheSampleRange) {
    AudioMixer m(kRate);
    for (int i = 0; i < 30; ++i) m.play(event(i + 1, "GlassBreak", 1));
    std::vector<float> out(kRate / 2);
    m.mix(out.data(), static_cast<int>(out.size()));
    for (float s : out) ASSERT_LE(std::fabs(s), 1.0f);
}
