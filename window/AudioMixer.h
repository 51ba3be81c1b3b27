// The sounds the engine's audio sources play, mixed into one stream: each play adds a voice (a
// source's main clip replaces its previous one, one-shots add up), volumes are the engine's
// "as heard" levels, and looping voices wrap. No device here, so tests can listen to the numbers.
#pragma once

#include <memory>
#include <vector>

#include "engine/Audio.h"
#include "window/ClipSynth.h"

namespace window {

class AudioMixer : public engine::AudioOutput {
public:
    explicit AudioMixer(int sampleRate) : bank(sampleRate) {}

    void play(const engine::AudioPlayEvent& event) override;
    void stop(int sourceId) override;
    void setVolume(int sourceId, float volume) override;
    void pause(int sourceId) override;
    void resume(int sourceId) override;

    // Adds `frames` mono samples of everything sounding into `out` (cleared first), clamped to -1..1,
    // and moves every voice on; voices that ran out are dropped.
    void mix(float* out, int frames);

    int voiceCount() const { return static_cast<int>(voices.size()); }
    int sampleRate() const { return bank.sampleRate(); }
    ClipBank& clips() { return bank; }

private:
    struct Voice {
        int sourceId = 0;
        std::shared_ptr<const SynthClip> clip;
        double position = 0;  // in samples
        float pitch = 1;
        float scale = 1;  // the one-shot's own scale, kept on top of the source's volume
        float volume = 1;
        bool loop = false;
        bool oneShot = false;
        bool paused = false;
    };
    ClipBank bank;
    std::vector<Voice> voices;
};

}  // namespace window
