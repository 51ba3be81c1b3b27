// The sound service: one instance for the whole process, surviving scene loads. One-shot sounds,
// quieter one-shots, background music, the dance music of the social-app finish and the crowd's
// reactions, each respecting the player's sound switch (the crowd excepted).
#pragma once

#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Signal.h"
#include "shared/SharedTypes.h"

struct SoundClass {
    SoundType Type = SoundType::OnClick;
    std::vector<engine::Ref<engine::AudioClip>> clip;
    void reflect(engine::Reflector& r) {
        r.field("Type", Type);
        r.field("clip", clip);
    }
};

class SoundManager : public engine::Component {
public:
    static engine::Ref<SoundManager> Instance;
    // The bad-pick sound is about to play: whatever perfume the bride wears fades with it.
    static engine::Signal<> BadPickPlayed;

    std::vector<SoundClass> soundData;
    engine::Ref<engine::AudioSource> OneShotSound, OneShotVolumeLow, BgSound, TikTokDanceMusic;
    std::vector<engine::Ref<engine::AudioClip>> TikTokClips;  // Chinese, Indian, Default
    std::vector<engine::Ref<engine::AudioClip>> GuysSound;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onDestroy() override;

    void PlayOnShot(SoundType type, float vol = 1.0f);
    void PlayOnShot_Volume(SoundType type, float vol = 1.0f);
    void PlayBG(SoundType type, float vol = 1.0f);
    void PlayTiktok();
    void OnClick() { PlayOnShot(SoundType::OnClick, 1.0f); }
    void GuysReact(int i);
    // The finish lowers the music without changing the track.
    void SetBGVolume(float volume);

private:
    engine::AudioClip* pick(SoundType type);
    void playOnce(engine::AudioSource* source, SoundType type, float vol);
};
