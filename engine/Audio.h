// Sound: clips as assets, sources as components, and one AudioOutput through which every sound
// leaves the engine. Headless runs keep a silent record of what would have been heard; a device
// backend plugs in with AudioSystem::setOutput. Playback clocks run on unscaled time, so music
// and sounds go on while the game is paused with a time scale of 0.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/World.h"

namespace engine {

class AudioClip : public AssetObject {
public:
    static constexpr const char* kAssetKind = "AudioClip";
    const char* kind() const override { return kAssetKind; }

    // Headless runs never open the file, so the length has to be written down with the clip.
    float length = 1;
    std::string file;

    void reflect(Reflector& r) override;
};

struct AudioPlayEvent {
    int sourceId = 0;
    std::string clipName;
    // As heard: source volume x one-shot scale x listener volume, 0 while muted.
    float volume = 1;
    // The one-shot's own scale (1 for a source's main clip); setVolume values are multiplied by it.
    float volumeScale = 1;
    float pitch = 1;
    bool loop = false;
    bool oneShot = false;
    float startTime = 0;  // seconds into the clip; above 0 when a new output takes over a sound
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A play that is not a one-shot replaces the source's main sound; one-shots add to it.
    virtual void play(const AudioPlayEvent& event) = 0;
    // Ends every sound of the source, one-shots included.
    virtual void stop(int sourceId) = 0;
    // The source's volume as heard (listener volume and mute applied); one-shots keep their scale on top.
    virtual void setVolume(int sourceId, float volume) = 0;
    virtual void pause(int sourceId) = 0;
    virtual void resume(int sourceId) = 0;
};

struct AudioRecord {
    enum class Kind { Play, Stop, SetVolume, Pause, Resume };
    Kind kind = Kind::Play;
    int sourceId = 0;
    AudioPlayEvent event;  // Play only
    float volume = 0;      // SetVolume only

    // "play #1 Music/Theme volume=0.50 loop", "stop #1", ... for logs and test messages.
    std::string describe() const;
};

// The silent default output: keeps every call, in order, for tests and scenario dumps.
class RecordingAudioOutput : public AudioOutput {
public:
    void play(const AudioPlayEvent& event) override;
    void stop(int sourceId) override;
    void setVolume(int sourceId, float volume) override;
    void pause(int sourceId) override;
    void resume(int sourceId) override;

    const std::vector<AudioRecord>& records() const { return list; }
    std::vector<AudioRecord> take();
    void clear() { list.clear(); }

private:
    std::vector<AudioRecord> list;
};

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float pitch = 1;  // playback rate; a clip at pitch 2 ends in half its length
    bool loop = false;
    bool playOnAwake = true;  // plays the clip each time the source becomes enabled and shown

    float volume() const { return level; }
    void setVolume(float value);  // clamped to 0..1
    bool mute() const { return muted; }
    // A muted source goes on playing, silently.
    void setMute(bool value);

    // Restarts the clip from the beginning; one-shots already sounding carry on.
    void play();
    // Fire and forget, at volume x volumeScale (clamped to 0..1); does not touch the main clip.
    void playOneShot(const Ref<AudioClip>& oneShotClip, float volumeScale = 1);
    // Ends the main clip and every one-shot.
    void stop();
    // Holds whatever is sounding now; a one-shot started while paused plays. unPause resumes all.
    void pause();
    void unPause();

    // The main clip or a one-shot is sounding; false while paused.
    bool isPlaying() const;
    bool isPaused() const { return paused; }
    // Seconds into the main clip (within one loop for a looping clip).
    float time() const { return static_cast<float>(toSeconds(mainElapsed)); }
    // Stable for the life of the source; what the output's calls name. 0 until first awake.
    int id() const { return sourceId; }

    void reflect(Reflector& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        std::string clipName;
        Nanos length = 0;
        Nanos elapsed = 0;
        float scale = 1;
        float pitch = 1;
        bool held = false;  // paused
    };

    void enroll();
    void advance(Nanos unscaled);
    void announce(AudioOutput& out) const;
    bool sounding() const { return mainPlaying || !oneShots.empty(); }
    float heardVolume() const;
    bool canPlay(const char* what, const AudioClip* wanted);
    void refreshPaused();
    AudioOutput* output() const;
    void warnOnce(const std::string& key, const std::string& text);

    float level = 1;
    bool muted = false;
    int sourceId = 0;
    bool mainPlaying = false;
    bool mainHeld = false;
    bool paused = false;
    bool mainLoop = false;
    Nanos mainElapsed = 0;
    Nanos mainLength = 0;
    float mainPitch = 1;
    std::string mainClipName;
    std::vector<OneShot> oneShots;
    std::set<std::string> warned;
};

class AudioSystem : public WorldSystem {
public:
    explicit AudioSystem(World& world);

    // Sounds playing at the switch are started again on the new output where they are now.
    // Null puts back a silent recording output.
    void setOutput(std::unique_ptr<AudioOutput> output);
    AudioOutput& output() { return *out; }
    // The current output when it is the recording one, else null.
    RecordingAudioOutput* recording() { return dynamic_cast<RecordingAudioOutput*>(out.get()); }

    // The global volume every source is heard through, clamped to 0..1.
    void setListenerVolume(float volume);
    float listenerVolume() const { return listener; }

    void beforeFrame() override;
    void componentGone(Component* c) override;

private:
    friend class AudioSource;
    int enroll(AudioSource* source);

    struct Entry {
        Ref<AudioSource> source;
        const Component* key;  // compared by address only: componentGone sees a half-torn object
    };
    World& world;
    std::unique_ptr<AudioOutput> out;
    float listener = 1;
    Nanos lastFrame = 0;  // unscaled clock at the previous beforeFrame
    std::vector<Entry> sources;
    int nextId = 1;
};

void registerAudioTypes(TypeRegistry& types);

}  // namespace engine
