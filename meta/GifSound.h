// The chest's opening sound, played a moment after the lid is hit.
#pragma once

#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class GifSound : public engine::Component {
public:
    engine::Ref<engine::AudioSource> GifOpen;

    void reflect(engine::Reflector& r) override { r.field("GifOpen", GifOpen); }
    void GifSoundPlay();

private:
    engine::Routine PlayLater();
};
