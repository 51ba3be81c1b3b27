#include "device/SoundManager.h"

#include "engine/World.h"
#include "flow/GameData.h"

using namespace engine;

Ref<SoundManager> SoundManager::Instance;

void SoundManager::reflect(Reflector& r) {
    r.field("Sounds", Sounds);
    r.field("BGSource", BGSource);
}

void SoundManager::awake() {
    if (Instance && Instance.get() != this) {
        world().destroy(&object());
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(&object());
    if (!BGSource) BGSource = object().getComponent<AudioSource>();
}

void SoundManager::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

AudioClip* SoundManager::clipFor(SoundType type) const {
    for (auto& s : Sounds)
        if (s.type == type) return s.clip.get();
    return nullptr;
}

void SoundManager::PlayBG(SoundType type, float volume) {
    if (!BGSource) return;
    AudioClip* clip = clipFor(type);
    if (!clip) {
        world().log().warning(std::string("no clip for sound ") + enumName(type));
        return;
    }
    BGSource->clip = clip;
    BGSource->loop = true;
    BGSource->setVolume(GameData::SoundVolume() == 1 ? volume : 0.0f);
    BGSource->play();
}

void SoundManager::SetBGVolume(float volume) {
    if (BGSource) BGSource->setVolume(GameData::SoundVolume() == 1 ? volume : 0.0f);
}
