// Sound through the desktop's audio device. The device pulls mixed samples on its own thread, so
// every call from the game takes the device's lock around the mixer. Without a device (a build
// machine, a container) the game gets a silent output and the log says so once.
#pragma once

#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "window/AudioMixer.h"

namespace window {

// Ignores every call; what the game hears when there is no device.
class SilentAudioOutput : public engine::AudioOutput {
public:
    void play(const engine::AudioPlayEvent&) override {}
    void stop(int) override {}
    void setVolume(int, float) override {}
    void pause(int) override {}
    void resume(int) override {}
};

class SdlAudioOutput : public engine::AudioOutput {
public:
    // Null, with `why` set, when no device opens.
    static std::unique_ptr<SdlAudioOutput> open(std::string& why);
    ~SdlAudioOutput() override;

    void play(const engine::AudioPlayEvent& event) override;
    void stop(int sourceId) override;
    void setVolume(int sourceId, float volume) override;
    void pause(int sourceId) override;
    void resume(int sourceId) override;

private:
    SdlAudioOutput(unsigned device, int sampleRate);
    static void fill(void* self, unsigned char* stream, int bytes);
    class Lock;

    unsigned device;
    AudioMixer mixer;
};

// The device output, or the silent one with one line in the log explaining why (also put in `why`).
std::unique_ptr<engine::AudioOutput> openAudioOutput(engine::Log& log, std::string* why = nullptr);

}  // namespace window
