#include "web/WebAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <algorithm>
#include <vector>

namespace web {

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 2048;  // a buffer: 46 ms; four of them ride out a slow frame

}  // namespace

// Browsers start audio contexts suspended until the player does something on the page; the
// context is resumed from within the first touch's end, click or key press, as they require.
EM_JS(void, aisle_unlock_audio_on_first_tap, (), {
    const resume = function() {
        if (typeof AL == "undefined" || !AL.contexts) return;
        for (const id in AL.contexts) {
            const c = AL.contexts[id];
            if (c && c.audioCtx && c.audioCtx.state != "running") c.audioCtx.resume();
        }
    };
    [ "touchend", "click", "keydown" ].forEach(function(name) { window.addEventListener(name, resume, true); });
    resume();
    Module.aisleSoundState = function() {
        if (typeof AL == "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return "none";
        return AL.currentCtx.audioCtx.state;
    };
});

WebAudioOutput::WebAudioOutput() : mixer(kRate) {}

std::unique_ptr<WebAudioOutput> WebAudioOutput::open(engine::Log& log) {
    std::unique_ptr<WebAudioOutput> out(new WebAudioOutput());
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context) {
        log.warning("audio: this browser has no Web Audio; the game plays silently");
        if (device) alcCloseDevice(device);
        return out;
    }
    alcMakeContextCurrent(context);
    out->device = device;
    out->context = context;
    alGenSources(1, &out->source);
    alGenBuffers(4, out->buffers);
    for (unsigned b : out->buffers) out->queueOne(b);
    alSourcePlay(out->source);
    aisle_unlock_audio_on_first_tap();
    return out;
}

WebAudioOutput::~WebAudioOutput() {
    if (!context) return;
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(4, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
    alcCloseDevice(static_cast<ALCdevice*>(device));
}

void WebAudioOutput::queueOne(unsigned buffer) {
    std::vector<float> mixed(kFrames);
    mixer.mix(mixed.data(), kFrames);
    std::vector<short> samples(kFrames);
    std::transform(mixed.begin(), mixed.end(), samples.begin(),
                   [](float s) { return static_cast<short>(std::clamp(s, -1.0f, 1.0f) * 32767.0f); });
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), kFrames * static_cast<int>(sizeof(short)), kRate);
    alSourceQueueBuffers(source, 1, &buffer);
    ++queued;
}

void WebAudioOutput::pump() {
    if (!context) return;
    int done = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
        unsigned buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        queueOne(buffer);
    }
    // A stall longer than the queue (a hidden tab) stops the source; it starts again from here.
    int state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);
}

}  // namespace web
