/*
 * Turns a sound type into a random clip from soundData and plays it on the matching audio source.
 * Both one-shot calls go through playOnce, which gets the clip from pick and multiplies the
 * requested volume by the stored sound setting; PlayBG uses pick too, but swaps the clip of a
 * continuing source. Callers reach the service through Instance, which awake claims and onDestroy
 * releases.
 */
#include "device/SoundManager.h"

#include "engine/StaticReset.h"
#include "engine/World.h"
#include "shared/GameData.h"
#include "shared/LaunchFlags.h"
#include "shared/SingleInstance.h"

using namespace engine;

Ref<SoundManager> SoundManager::Instance;
Signal<> SoundManager::BadPickPlayed;
static const StaticReset resetBadPickListeners([] { SoundManager::BadPickPlayed.disconnectAll(); });

void SoundManager::reflect(Reflector& r) {
    r.field("soundData", soundData);
    r.field("OneShotSound", OneShotSound);
    r.field("OneShotVolumeLow", OneShotVolumeLow);
    r.field("BgSound", BgSound);
    r.field("TikTokDanceMusic", TikTokDanceMusic);
    r.field("TikTokClips", TikTokClips);
    r.field("GuysSound", GuysSound);
    r.operation("OnClick", this, &SoundManager::OnClick);
}

void SoundManager::awake() { keepSingleInstance(*this, Instance); }

void SoundManager::onDestroy() {
    // A surplus copy being destroyed must not clear the reference to the surviving one.
    if (Instance.get() == this) Instance.reset();
}

// The first entry with the type decides, even if its list is empty; later duplicates are not
// looked at. The index is used unchecked, so range must exclude its upper bound. Null means
// nothing to play.
AudioClip* SoundManager::pick(SoundType type) {
    for (auto& entry : soundData) {
        if (entry.Type != type) continue;
        if (entry.clip.empty()) return nullptr;
        int i = world().random().range(0, static_cast<int>(entry.clip.size()));
        return entry.clip[static_cast<size_t>(i)].get();
    }
    return nullptr;
}

void SoundManager::playOnce(AudioSource* source, SoundType type, float vol) {
    if (!source) return;
    if (AudioClip* clip = pick(type)) source->playOneShot(clip, static_cast<float>(GameData::SoundVolume()) * vol);
}

void SoundManager::PlayOnShot(SoundType type, float vol) {
    // Emitted before playback, and even if no source or clip is set, so listeners do not depend on
    // the audio content.
    if (type == SoundType::PickBadObj) BadPickPlayed.emit();
    playOnce(OneShotSound.get(), type, vol);
}

void SoundManager::PlayOnShot_Volume(SoundType type, float vol) { playOnce(OneShotVolumeLow.get(), type, vol); }

void SoundManager::PlayBG(SoundType type, float vol) {
    bool known = false;
    for (auto& entry : soundData) known |= entry.Type == type;
    // A type without an entry leaves the current music untouched; an entry without a usable clip
    // restarts the track already loaded.
    if (!known || !BgSound) return;
    AudioClip* clip = pick(type);
    if (clip && BgSound->clip.get() != clip) BgSound->clip = clip;
    BgSound->setVolume(static_cast<float>(GameData::SoundVolume()) * vol);
    BgSound->stop();
    BgSound->play();
}

// The index must match the order of TikTokClips: any theme other than the two named takes slot 2,
// and a list too short for its slot plays nothing.
void SoundManager::PlayTiktok() {
    if (!TikTokDanceMusic) return;
    size_t i = LaunchFlags::ThemeName == "Chinese" ? 0 : LaunchFlags::ThemeName == "Indian" ? 1 : 2;
    if (i >= TikTokClips.size()) return;
    TikTokDanceMusic->clip = TikTokClips[i];
    TikTokDanceMusic->play();
}

void SoundManager::GuysReact(int i) {
    if (!OneShotSound || i < 0 || i >= static_cast<int>(GuysSound.size())) return;
    if (AudioClip* clip = GuysSound[static_cast<size_t>(i)].get()) OneShotSound->playOneShot(clip, 0.6f);
}

void SoundManager::SetBGVolume(float volume) {
    if (BgSound) BgSound->setVolume(static_cast<float>(GameData::SoundVolume()) * volume);
}
