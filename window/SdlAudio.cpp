/*
 * Opens the default playback device and feeds it mono float samples from one mixer. SDL calls fill
 * on its audio thread with the device's lock held, and the game's calls take that same lock before
 * they change what is playing. If opening fails at any stage, openAudioOutput hands back the
 * silent output instead.
 */
#include "window/SdlAudio.h"

#include <SDL.h>

namespace window {

class SdlAudioOutput::Lock {
public:
    explicit Lock(unsigned device) : device(device) { SDL_LockAudioDevice(device); }
    ~Lock() { SDL_UnlockAudioDevice(device); }
    // A copy would unlock the device a second time.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    unsigned device;
};

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(std::string& why) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio driver: ") + SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = nullptr;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request; SDL converts the other properties itself. A
    // device running at 48000 gives a mixer built for 48000.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        why = std::string("no audio device: ") + SDL_GetError();
        return nullptr;
    }
    SDL_CloseAudioDevice(device);
    // Open again with the callback bound to an output built for the rate the device really runs at.
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(0, have.freq));
    want.freq = have.freq;
    want.callback = &SdlAudioOutput::fill;
    want.userdata = output.get();
    // With no changes allowed, fill gets mono floats at the mixer's rate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        why = std::string("no audio device: ") + SDL_GetError();
        // The output still holds device 0 here, so its destructor closes nothing.
        return nullptr;
    }
    output->device = device;
    // SDL opens devices paused, so fill first runs once the output is complete.
    SDL_PauseAudioDevice(device, 0);
    return output;
}

SdlAudioOutput::SdlAudioOutput(unsigned device, int sampleRate) : device(device), mixer(sampleRate) {}

SdlAudioOutput::~SdlAudioOutput() {
    // Closing comes before the mixer member is destroyed, so fill cannot run on a dead mixer.
    if (device != 0) SDL_CloseAudioDevice(device);
}

void SdlAudioOutput::fill(void* self, unsigned char* stream, int bytes) {
    auto* output = static_cast<SdlAudioOutput*>(self);
    // A buffer of 4096 bytes holds 1024 samples.
    output->mixer.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudioOutput::play(const engine::AudioPlayEvent& event) {
    mixer.clips().get(event.clipName);  // an unknown clip is made here, outside the lock
    Lock lock(device);
    mixer.play(event);
}

void SdlAudioOutput::stop(int sourceId) {
    Lock lock(device);
    mixer.stop(sourceId);
}

void SdlAudioOutput::setVolume(int sourceId, float volume) {
    Lock lock(device);
    mixer.setVolume(sourceId, volume);
}

void SdlAudioOutput::pause(int sourceId) {
    Lock lock(device);
    mixer.pause(sourceId);
}

void SdlAudioOutput::resume(int sourceId) {
    Lock lock(device);
    mixer.resume(sourceId);
}

std::unique_ptr<engine::AudioOutput> openAudioOutput(engine::Log& log, std::string* whyOut) {
    std::string why;
    if (auto device = SdlAudioOutput::open(why)) return device;
    why = "audio: " + why + "; playing silently";
    log.warning(why);
    if (whyOut) *whyOut = why;
    return std::make_unique<SilentAudioOutput>();
}

}  // namespace window
