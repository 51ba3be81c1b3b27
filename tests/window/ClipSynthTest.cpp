// Stand-in sounds: every sound the game plays is audible, distinct from the others and the same
// on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "window/ClipSynth.h"

using namespace window;

namespace {

// Makes clips from their names alone and checks their loudness, length, difference from each other
// and exact repetition, then that ClipBank hands out one shared clip per name. peak() returns the
// largest absolute sample, or 0 for an empty clip, and serves both the audible minimum and the
// upper limit of 1.
float peak(const SynthClip& c) {
    float p = 0;
    for (float s : c.samples) p = std::max(p, std::fabs(s));
    return p;
}

}  // namespace

TEST(ClipSynth, EverySoundTypeIsAudibleAndInRange) {
    // The names the sound service and the dance props play.
    for (const char* name :
         {"OnClick",   "BG",           "PickGoodObj", "PickBadObj", "PickGem",         "Fall",          "Complete",
          "Fail",      "CoinAddition", "Kiss",        "cheering",   "FinishVoiceOver", "GlassBreak",    "ChestBoxOpen",
          "CoinGen",   "PickKey",      "IndianBg",    "ChineseBg",  "TikTokDefault",   "TikTokChinese", "TikTokIndian",
          "GuysCheer", "GuysWow",      "GuysBoo"}) {
        SynthClip c = synthesizeClip(std::string("Sounds/") + name, 22050);
        // The list holds bare names, while the clip above was asked for with its "Sounds/" folder;
        // both forms have to work.
        EXPECT_NE(std::find(knownClipNames().begin(), knownClipNames().end(), name), knownClipNames().end()) << name;
        ASSERT_FALSE(c.samples.empty()) << name;
        EXPECT_GT(peak(c), 0.1f) << name;
        EXPECT_LE(peak(c), 1.0f) << name;
        // Needed besides the peak checks: std::max(p, NaN) keeps p, so peak() would pass over a
        // NaN sample.
        for (float s : c.samples) ASSERT_TRUE(std::isfinite(s)) << name;
        EXPECT_LT(c.seconds(), 10.0f) << name;
    }
}

TEST(ClipSynth, SoundsDifferFromEachOtherAndRepeatExactly) {
    const auto& names = knownClipNames();
    std::vector<SynthClip> clips;
    for (auto& n : names) clips.push_back(synthesizeClip(n, 11025));
    for (size_t i = 0; i < clips.size(); ++i) {
        // A second synthesis at the same rate has to match sample for sample, without tolerance.
        EXPECT_EQ(clips[i].samples, synthesizeClip(names[i], 11025).samples) << names[i];
        // Starting at i + 1 compares each pair once and never a clip with itself.
        for (size_t j = i + 1; j < clips.size(); ++j)
            EXPECT_NE(clips[i].samples, clips[j].samples) << names[i] << " / " << names[j];
    }
}

TEST(ClipSynth, MusicLoopsAndEffectsAreTold) {
    for (const char* name : {"BG", "ChineseBg", "IndianBg", "TikTokDefault"}) {
        SynthClip c = synthesizeClip(name, 8000);
        EXPECT_TRUE(c.music) << name;
        EXPECT_GE(c.seconds(), 4.0f) << name;
    }
    for (const char* name : {"OnClick", "PickGem", "GlassBreak"}) {
        SynthClip c = synthesizeClip(name, 8000);
        EXPECT_FALSE(c.music) << name;
        EXPECT_LT(c.seconds(), 1.0f) << name;
    }
}

TEST(ClipSynth, UnknownNamesStillBeepAndTheBankKeepsOneOfEach) {
    SynthClip a = synthesizeClip("Sounds/NotAClip", 8000), b = synthesizeClip("Other", 8000);
    EXPECT_GT(peak(a), 0.1f);
    // Two unknown names must not fall back to one common beep; the name shapes the sound.
    EXPECT_NE(a.samples, b.samples);

    ClipBank bank(8000);
    auto first = bank.get("Sounds/PickGem");
    // Compares the returned handles, not the samples: with or without the folder, the name leads
    // to the same stored clip.
    EXPECT_EQ(first, bank.get("PickGem"));
    EXPECT_EQ(first->sampleRate, 8000);
    auto made = bank.get("Sounds/NotAClip");
    EXPECT_EQ(made, bank.get("NotAClip"));
    // Both were made at 8000 samples a second, so the bank's clip can be compared directly with
    // the one synthesized above.
    EXPECT_EQ(made->samples, a.samples);
}
