/*
 * Keeps a list of playing voices and sums them into one mono stream. The control calls find voices
 * by source id and change or remove them, while mix reads their clips, moves their positions on
 * and then drops the finished ones. Clips are shared with the bank, so a voice holds its position
 * and levels but no samples of its own.
 */
#include "window/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace window {

void AudioMixer::play(const engine::AudioPlayEvent& event) {
    if (!event.oneShot)
        std::erase_if(voices, [&](const Voice& v) { return v.sourceId == event.sourceId && !v.oneShot; });
    Voice v;
    v.sourceId = event.sourceId;
    v.clip = bank.get(event.clipName);
    // A zero, negative or non-finite pitch would stall the position or send it outside the clip.
    v.pitch = event.pitch > 0 && std::isfinite(event.pitch) ? event.pitch : 1.0f;
    v.scale = event.volumeScale;
    v.volume = std::clamp(event.volume, 0.0f, 1.0f);
    v.loop = event.loop;
    v.oneShot = event.oneShot;
    double start = std::max(0.0f, event.startTime) * static_cast<double>(v.clip->sampleRate);
    double length = static_cast<double>(v.clip->samples.size());
    if (start >= length) {
        if (!v.loop) return;  // taken over after it had already ended
        // 10 s into an 8 s loop resumes at 2 s.
        start = std::fmod(start, length);
    }
    v.position = start;
    voices.push_back(std::move(v));
}

void AudioMixer::stop(int sourceId) {
    std::erase_if(voices, [&](const Voice& v) { return v.sourceId == sourceId; });
}

void AudioMixer::setVolume(int sourceId, float volume) {
    // A one-shot at scale 0.5 under source volume 0.6 is heard at 0.3.
    for (auto& v : voices)
        if (v.sourceId == sourceId) v.volume = std::clamp(volume * (v.oneShot ? v.scale : 1.0f), 0.0f, 1.0f);
}

void AudioMixer::pause(int sourceId) {
    for (auto& v : voices)
        if (v.sourceId == sourceId) v.paused = true;
}

void AudioMixer::resume(int sourceId) {
    for (auto& v : voices)
        if (v.sourceId == sourceId) v.paused = false;
}

void AudioMixer::mix(float* out, int frames) {
    std::fill(out, out + std::max(frames, 0), 0.0f);
    for (auto& v : voices) {
        if (v.paused) continue;
        const auto& samples = v.clip->samples;
        double length = static_cast<double>(samples.size());
        // Clip samples per output sample: at equal rates, pitch 2 takes every second one.
        double step = v.pitch * v.clip->sampleRate / static_cast<double>(bank.sampleRate());
        for (int i = 0; i < frames; ++i) {
            // Wrapping comes before the read, which keeps the index in range; fmod keeps the
            // fractional position, so the loop doesn't drift.
            if (v.position >= length) {
                if (!v.loop) break;
                v.position = std::fmod(v.position, length);
            }
            out[i] += v.volume * samples[static_cast<size_t>(v.position)];
            v.position += step;
        }
    }
    std::erase_if(voices,
                  [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->samples.size()); });
    // Clamped after all voices are summed, so the result doesn't depend on their order.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace window
