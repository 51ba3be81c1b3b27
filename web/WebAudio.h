// Sound in the page: the window's mixer, streamed through emscripten's OpenAL (Web Audio) a few
// buffers ahead. Browsers keep sound off until the player touches the page, so the audio context
// is resumed on the first tap's end, click or key.
#pragma once

#include <memory>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "window/AudioMixer.h"

namespace web {

class WebAudioOutput : public engine::AudioOutput {
public:
    // The page's output; silent (and saying why in the log) where the browser has no Web Audio.
    static std::unique_ptr<WebAudioOutput> open(engine::Log& log);
    ~WebAudioOutput() override;

    void play(const engine::AudioPlayEvent& event) override { mixer.play(event); }
    void stop(int sourceId) override { mixer.stop(sourceId); }
    void setVolume(int sourceId, float volume) override { mixer.setVolume(sourceId, volume); }
    void pause(int sourceId) override { mixer.pause(sourceId); }
    void resume(int sourceId) override { mixer.resume(sourceId); }

    // Once a frame: refills the buffers that finished playing.
    void pump();
    // Buffers handed to the browser so far.
    long long buffersQueued() const { return queued; }

private:
    WebAudioOutput();
    void queueOne(unsigned buffer);

    window::AudioMixer mixer;
    void* device = nullptr;
    void* context = nullptr;
    unsigned source = 0;
    unsigned buffers[4] = {};
    long long queued = 0;
};

}  // namespace web
