// The sound service: one instance for the whole process, surviving scene loads. It plays the
// background music of the level's theme on its own source.
#pragma once

#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "flow/SharedTypes.h"

struct SoundClip {
    SoundType type = SoundType::OnClick;
    engine::Ref<engine::AudioClip> clip;
    void reflect(engine::Reflector& r) {
        r.field("type", type);
        r.field("clip", clip);
    }
};

class SoundManager : public engine::Component {
public:
    static engine::Ref<SoundManager> Instance;

    std::vector<SoundClip> Sounds;
    engine::Ref<engine::AudioSource> BGSource;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onDestroy() override;

    void PlayBG(SoundType type, float volume);
    // The finish lowers the music without changing the track.
    void SetBGVolume(float volume);

    engine::AudioClip* clipFor(SoundType type) const;
};
