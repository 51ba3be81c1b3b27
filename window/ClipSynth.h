// Stand-in sounds: until recorded clips ship, each clip name the game plays maps to a short sound
// made at start-up (tones, chirps, noise bursts, small music loops), distinct per kind of sound, so
// a player hears a pick-up, a glass break or the background music for what they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace window {

struct SynthClip {
    std::string name;
    int sampleRate = 0;
    std::vector<float> samples;  // mono, -1..1
    bool music = false;          // made to be looped

    float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

// The clip for a name as the engine plays it ("Sounds/PickGem" or "PickGem"; the folder is ignored).
// Names the game does not use get a plain beep whose pitch follows the name, never silence.
SynthClip synthesizeClip(const std::string& clipName, int sampleRate);

// The names with a sound of their own: the sound types, the dance tracks and the crowd.
const std::vector<std::string>& knownClipNames();

// Every clip made once, at start-up; unknown names are made on first use.
class ClipBank {
public:
    explicit ClipBank(int sampleRate);
    std::shared_ptr<const SynthClip> get(const std::string& clipName);
    int sampleRate() const { return rate; }

private:
    int rate;
    std::vector<std::shared_ptr<const SynthClip>> clips;
};

}  // namespace window
