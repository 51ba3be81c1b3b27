/*
 * Synthesizes the game's sounds from small recipes instead of loading recordings. A clip's path is
 * cut to its base name, which picks a recipe from a table and seeds the noise; the recipe adds
 * tones and noise into a Builder, whose finished buffer becomes the clip. A name without a recipe
 * gets a short tone whose pitch comes from its hash. ClipBank makes the known clips when it is
 * constructed, adds others on first request, and hands out shared pointers to them.
 */
#include "window/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace window {

namespace {

constexpr double kTau = 6.283185307179586;

std::string baseName(const std::string& clipName) {
    size_t slash = clipName.find_last_of('/');
    return slash == std::string::npos ? clipName : clipName.substr(slash + 1);
}

// Unsigned overflow wraps by definition, so a name hashes alike on each run and its clip comes out
// the same.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Builds a clip by adding voices into a buffer of fixed length.
class Builder {
public:
    // The buffer has at least one sample, which the mixer's wrap by clip length relies on. Setting
    // the seed's lowest bit keeps the noise state from being zero, a value the shifts and xors
    // could never leave.
    Builder(int rate, double seconds, uint32_t seed)
        : rate(rate), buffer(static_cast<size_t>(std::max(1.0, seconds * rate)), 0.0f), noiseState(seed | 1u) {}

    enum class Wave { Sine, Triangle, Square, Saw };

    // A tone gliding from f0 to f1 Hz, with an attack and an exponential decay (seconds to ~5%).
    void tone(double start, double length, double f0, double f1, double gain, Wave wave = Wave::Sine, double decay = 0,
              double vibrato = 0) {
        double phase = 0;
        size_t first = index(start), count = static_cast<size_t>(length * rate);
        // Whatever runs past the buffer's end is cut off, so a recipe can't make its clip longer.
        for (size_t i = 0; i < count && first + i < buffer.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            double f = f0 + (f1 - f0) * (t / length);
            if (vibrato > 0) f *= 1.0 + 0.03 * std::sin(kTau * vibrato * t);
            // Phase is counted in cycles and summed sample by sample, so the wave stays continuous
            // while the frequency glides or wavers; computing it as f * t would bend the pitch
            // wrongly.
            phase += f / rate;
            buffer[first + i] += static_cast<float>(gain * envelope(t, length, decay) * shape(wave, phase));
        }
    }

    // White noise, optionally smoothed (0: raw, towards 1: darker), shaped like a tone.
    void noise(double start, double length, double gain, double smooth, double decay = 0, double tremolo = 0) {
        double low = 0;
        size_t first = index(start), count = static_cast<size_t>(length * rate);
        for (size_t i = 0; i < count && first + i < buffer.size(); ++i) {
            double t = static_cast<double>(i) / rate;
            // A running average: at smooth 0.97 each sample takes in just 3% of new noise, which
            // makes the sound quieter as well as darker.
            low = low * smooth + nextNoise() * (1 - smooth);
            // Tremolo swings the level between 0.2 and 1.0.
            double am = tremolo > 0 ? 0.6 + 0.4 * std::sin(kTau * tremolo * t) : 1.0;
            buffer[first + i] += static_cast<float>(gain * am * envelope(t, length, decay) * low);
        }
    }

    std::vector<float> finish() {
        float peak = 0;
        for (float s : buffer) peak = std::max(peak, std::fabs(s));
        // Scales down but never up: a peak of 1.8 halves the whole clip, while a quiet one keeps
        // its level.
        if (peak > 0.9f)
            for (float& s : buffer) s *= 0.9f / peak;
        // The buffer is moved out, so finish is the last call on a Builder.
        return std::move(buffer);
    }

private:
    size_t index(double seconds) const { return static_cast<size_t>(std::max(0.0, seconds) * rate); }
    static double shape(Wave wave, double phase) {
        // The fractional part puts the phase in 0..1. The triangle then runs from 1 at 0 down to
        // -1 at one half and back, and the square stays at 0.7 either way.
        double p = phase - std::floor(phase);
        switch (wave) {
            case Wave::Sine:
                return std::sin(kTau * p);
            case Wave::Triangle:
                return 4 * std::fabs(p - 0.5) - 1;
            case Wave::Square:
                return p < 0.5 ? 0.7 : -0.7;
            case Wave::Saw:
                return 2 * p - 1;
        }
        return 0;
    }
    static double envelope(double t, double length, double decay) {
        // A 5 ms rise and a 10 ms fall bring both ends to silence, so tones don't click. With a
        // decay, the level is down to exp(-3), about 5%, at t = decay; a decay of 0 holds it
        // steady between the ramps.
        double attack = std::min(1.0, t / 0.005);
        double release = std::min(1.0, (length - t) / 0.01);
        double fall = decay > 0 ? std::exp(-3.0 * t / decay) : 1.0;
        return std::max(0.0, attack * release * fall);
    }
    double nextNoise() {
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        // The non-zero 32-bit state maps to between -1 and 1.
        return static_cast<double>(noiseState) / 2147483648.0 - 1.0;
    }

    int rate;
    std::vector<float> buffer;
    uint32_t noiseState;
};

using Wave = Builder::Wave;

// Twelve semitones double the frequency: note(12) is 880 Hz and note(-9) about 261.6 Hz.
double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A loop of melody over a bass and a beat: `scale` in semitones from the key, one bar per chord root.
void musicLoop(Builder& b, double seconds, double bpm, int key, const std::vector<int>& scale,
               const std::vector<int>& melody, Wave lead, bool dance) {
    double beat = 60.0 / bpm;
    // Counts whole beats: 8 s at 96 bpm has beats of 0.625 s, so 12 are laid down.
    int beats = static_cast<int>(seconds / beat);
    for (int i = 0; i < beats; ++i) {
        double t = i * beat;
        int degree = melody[static_cast<size_t>(i) % melody.size()];
        // A negative degree is a rest in the melody; the bass and the beat go on under it.
        if (degree >= 0) {
            // Degrees past the end of the scale climb an octave: in {0, 2, 4, 7, 9}, degree 6 is
            // entry 1 plus 12, or 14 semitones above the key.
            int semis =
                scale[static_cast<size_t>(degree) % scale.size()] + 12 * (degree / static_cast<int>(scale.size()));
            b.tone(t, beat * 0.9, note(key + semis), note(key + semis), 0.22, lead, beat * 1.2);
        }
        if (i % 2 == 0) {
            // The root changes every eight beats, stepping three scale entries and wrapping: beats
            // 0 to 7 use entry 0, beats 8 to 15 entry 3. It sounds two octaves below the key.
            int root = scale[static_cast<size_t>((i / 8) * 3) % scale.size()];
            b.tone(t, beat * 1.8, note(key + root - 24), note(key + root - 24), 0.25, Wave::Triangle, beat * 2);
        }
        b.tone(t, 0.08, 120, 50, dance ? 0.6 : 0.3, Wave::Sine, 0.08);                         // kick
        // The hat falls halfway between beats: after each one in dance loops, after the odd ones
        // otherwise.
        if (dance || i % 2 == 1) b.noise(t + beat / 2, 0.05, dance ? 0.18 : 0.08, 0.0, 0.04);  // hat
    }
}

using Recipe = std::function<void(Builder&)>;

// A recipe's entry. The seconds fix the buffer's length before make runs, so they must cover the
// recipe's last sound.
struct Kind {
    double seconds;
    bool music;
    Recipe make;
};

const std::map<std::string, Kind>& kinds() {
    // Built once, on the first call. Keys are base names and case-sensitive, and the map keeps
    // them sorted.
    static const std::map<std::string, Kind> table{
        {"OnClick", {0.07, false, [](Builder& b) { b.tone(0, 0.07, 1400, 1200, 0.5, Wave::Sine, 0.03); }}},
        {"PickGoodObj",
         {0.32, false,
          [](Builder& b) {
              b.tone(0, 0.3, 520, 1150, 0.45, Wave::Triangle, 0.25);
              b.tone(0.1, 0.2, 780, 1560, 0.2, Wave::Sine, 0.15);
          }}},
        {"PickBadObj", {0.4, false, [](Builder& b) { b.tone(0, 0.38, 420, 170, 0.4, Wave::Square, 0.35); }}},
        {"PickGem",
         {0.25, false,
          [](Builder& b) {
              b.tone(0, 0.12, note(22), note(22), 0.4, Wave::Sine, 0.08);
              b.tone(0.07, 0.18, note(27), note(27), 0.4, Wave::Sine, 0.12);
          }}},
        {"Fall",
         {0.9, false,
          [](Builder& b) {
              // The thud starts at 0.7 s, before the falling tone ends at 0.85 s.
              b.tone(0, 0.85, 700, 90, 0.45, Wave::Triangle, 0.9);
              b.noise(0.7, 0.2, 0.3, 0.8, 0.1);
          }}},
        {"Complete",
         {1.3, false,
          [](Builder& b) {
              const int steps[] = {3, 7, 10, 15};
              // The last note is held: it starts at 0.42 s and ends at 1.12 s, inside the 1.3 s
              // buffer.
              for (int i = 0; i < 4; ++i)
                  b.tone(i * 0.14, i == 3 ? 0.7 : 0.16, note(steps[i]), note(steps[i]), 0.35, Wave::Square,
                         i == 3 ? 0.6 : 0.2);
          }}},
        {"Fail",
         {1.2, false,
          [](Builder& b) {
              const int steps[] = {-2, -5, -9};
              // The third note sags to 94% of its pitch with a 5 Hz vibrato, while the first two
              // stay level.
              for (int i = 0; i < 3; ++i)
                  b.tone(i * 0.28, i == 2 ? 0.6 : 0.28, note(steps[i]), note(steps[i]) * (i == 2 ? 0.94 : 1.0), 0.4,
                         Wave::Saw, 0.5, i == 2 ? 5.0 : 0.0);
          }}},
        {"CoinAddition",
         {0.6, false,
          [](Builder& b) {
              for (int i = 0; i < 6; ++i) b.tone(i * 0.09, 0.08, note(31), note(31), 0.3, Wave::Square, 0.05);
          }}},
        {"Kiss",
         {0.45, false,
          [](Builder& b) {
              b.noise(0, 0.06, 0.5, 0.5, 0.03);
              b.tone(0.04, 0.35, 900, 1300, 0.3, Wave::Sine, 0.2, 6.0);
          }}},
        {"cheering",
         {1.8, false,
          [](Builder& b) {
              b.noise(0, 1.8, 0.5, 0.55, 1.4, 7.0);
              for (int i = 0; i < 5; ++i)
                  b.tone(0.1 + i * 0.27, 0.25, 600 + i * 70, 800 + i * 70, 0.08, Wave::Saw, 0.2);
          }}},
        {"FinishVoiceOver",
         {1.2, false,
          [](Builder& b) {
              b.tone(0, 1.2, 880, 880, 0.3, Wave::Sine, 1.0);
              // The three tones stand at 2:3:4, and the higher ones decay sooner, as in a struck
              // bell.
              b.tone(0, 1.2, 1320, 1320, 0.18, Wave::Sine, 0.7);
              b.tone(0.25, 0.9, 1760, 1760, 0.12, Wave::Sine, 0.5);
          }}},
        {"GlassBreak",
         {0.7, false,
          [](Builder& b) {
              b.noise(0, 0.7, 0.7, 0.0, 0.3);
              for (int i = 0; i < 6; ++i)
                  b.tone(0.02 + i * 0.06, 0.2, 3000 + i * 450, 3000 + i * 450, 0.12, Wave::Sine, 0.1);
          }}},
        {"ChestBoxOpen",
         {0.9, false,
          [](Builder& b) {
              b.noise(0, 0.35, 0.3, 0.9, 0.3, 18.0);
              // Glides up exactly one octave, from 3 to 15 semitones above A4.
              b.tone(0.3, 0.6, note(3), note(15), 0.3, Wave::Triangle, 0.5);
          }}},
        {"CoinGen",
         {0.22, false,
          [](Builder& b) {
              b.tone(0, 0.1, note(26), note(26), 0.35, Wave::Square, 0.06);
              b.tone(0.08, 0.14, note(33), note(33), 0.35, Wave::Square, 0.08);
          }}},
        {"PickKey",
         {0.4, false,
          [](Builder& b) {
              for (int i = 0; i < 4; ++i)
                  b.tone(i * 0.08, 0.12, i % 2 ? 3136 : 2637, i % 2 ? 3136 : 2637, 0.22, Wave::Sine, 0.08);
          }}},
        {"CatPurr",
         {4.0, false,
          [](Builder& b) {
              // A purr rumbling on each breath, and a short mew in the middle.
              for (int i = 0; i < 4; ++i) b.noise(i * 1.0, 0.9, 0.35, 0.97, 0.8, 24.0);
              b.tone(1.6, 0.45, 780, 560, 0.22, Wave::Triangle, 0.35, 5.0);
          }}},
        {"DogPant",
         {3.0, false,
          [](Builder& b) {
              // Quick panting breaths and a happy bark.
              for (int i = 0; i < 10; ++i) b.noise(i * 0.22, 0.12, 0.3, 0.6, 0.1);
              b.tone(2.3, 0.18, 420, 260, 0.45, Wave::Saw, 0.15);
              b.noise(2.3, 0.12, 0.25, 0.3, 0.1);
          }}},
        {"GuysCheer",
         {1.4, false,
          [](Builder& b) {
              b.noise(0, 1.4, 0.4, 0.6, 1.0, 5.0);
              b.tone(0, 1.0, 220, 330, 0.2, Wave::Saw, 0.8, 4.0);
          }}},
        {"GuysWow",
         {1.0, false,
          [](Builder& b) {
              // No decay here, so the rise stays loud up to 420 Hz, where the second tone takes
              // over and falls.
              b.tone(0, 0.5, 260, 420, 0.35, Wave::Saw, 0, 3.0);
              b.tone(0.5, 0.5, 420, 250, 0.35, Wave::Saw, 0.4, 3.0);
          }}},
        {"GuysBoo",
         {1.2, false,
          [](Builder& b) {
              b.tone(0, 1.2, 160, 120, 0.4, Wave::Saw, 1.0, 4.0);
              // About a fifth above the first voice, with a slightly different vibrato rate so the
              // two don't waver in step.
              b.tone(0, 1.2, 241, 181, 0.2, Wave::Saw, 1.0, 4.5);
          }}},
        {"BG",
         {8.0, true,
          [](Builder& b) {
              musicLoop(b, 8.0, 96, -9, {0, 2, 4, 5, 7, 9, 11}, {0, 2, 4, 2, 5, 4, 2, -1, 4, 5, 7, 5, 4, 2, 0, -1},
                        Wave::Triangle, false);
          }}},
        {"ChineseBg",
         {8.0, true,
          [](Builder& b) {
              musicLoop(b, 8.0, 88, -7, {0, 2, 4, 7, 9}, {0, 1, 2, 4, 3, 2, 1, -1, 2, 3, 4, 6, 4, 3, 1, -1}, Wave::Sine,
                        false);
          }}},
        {"IndianBg",
         {8.0, true,
          [](Builder& b) {
              musicLoop(b, 8.0, 104, -4, {0, 1, 4, 5, 7, 8, 11}, {0, 1, 2, 1, 3, 2, 1, 0, 4, 3, 2, 3, 1, 0, -1, 0},
                        Wave::Saw, false);
          }}},
        {"TikTokDefault",
         {6.0, true,
          [](Builder& b) {
              musicLoop(b, 6.0, 128, -9, {0, 2, 4, 7, 9}, {0, 0, 2, 3, 4, 3, 2, 1}, Wave::Square, true);
          }}},
        {"TikTokChinese",
         {6.0, true,
          [](Builder& b) {
              musicLoop(b, 6.0, 124, -7, {0, 2, 4, 7, 9}, {4, 3, 2, 0, 1, 2, 4, -1}, Wave::Square, true);
          }}},
        {"TikTokIndian",
         {6.0, true,
          [](Builder& b) {
              musicLoop(b, 6.0, 132, -4, {0, 1, 4, 5, 7, 8, 11}, {0, 2, 1, 3, 2, 4, 3, 1}, Wave::Square, true);
          }}},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& knownClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // Names come out in the map's sorted order, not the order they are written in.
        for (auto& [name, kind] : kinds()) out.push_back(name);
        return out;
    }();
    return names;
}

SynthClip synthesizeClip(const std::string& clipName, int sampleRate) {
    SynthClip clip;
    clip.name = clipName;
    // A zero or negative rate falls back to 22050, since the builder divides by it.
    clip.sampleRate = sampleRate > 0 ? sampleRate : 22050;
    std::string base = baseName(clipName);
    uint32_t seed = hashName(base);
    auto it = kinds().find(base);
    if (it != kinds().end()) {
        Builder b(clip.sampleRate, it->second.seconds, seed);
        it->second.make(b);
        clip.samples = b.finish();
        clip.music = it->second.music;
        return clip;
    }
    Builder b(clip.sampleRate, 0.25, seed);
    // Lands between 300 and 1199 Hz: a hash of 1234 leaves 334 and gives 634 Hz, the same for that
    // name each time.
    double f = 300.0 + seed % 900;
    b.tone(0, 0.25, f, f, 0.35, Wave::Triangle, 0.2);
    clip.samples = b.finish();
    return clip;
}

ClipBank::ClipBank(int sampleRate) : rate(sampleRate) {
    // The cost of synthesis is paid here, so asking for a known clip later is just a search.
    for (auto& name : knownClipNames()) clips.push_back(std::make_shared<SynthClip>(synthesizeClip(name, rate)));
}

std::shared_ptr<const SynthClip> ClipBank::get(const std::string& clipName) {
    std::string base = baseName(clipName);
    for (auto& c : clips)
        if (c->name == base) return c;
    // Made from the base name, not the full path, because the search above compares stored names
    // with base names; a clip stored under its path would be missed and made again on each
    // request.
    auto made = std::make_shared<SynthClip>(synthesizeClip(base, rate));
    clips.push_back(made);
    return made;
}

}  // namespace window
