// Clip fields, the recording output, source playback clocks and the system that advances them.
#include "engine/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

// Keeps the playback state of audio sources and reports changes to an AudioOutput, which by
// default merely records them. A source has one main sound plus overlapping one-shots, each with
// its own clock and held flag. It must enroll with AudioSystem for an id before it can send
// events; canPlay sees to that even ahead of awake. AudioSystem::beforeFrame advances the sounding
// sources by unscaled time, and those clocks let announce() hand sounds in progress to a new
// output. Volumes pass through clampVolume, where a non-finite value gives way to the caller's
// fallback.
float clampVolume(float v, float fallback) { return std::isfinite(v) ? clamp01(v) : fallback; }

std::string twoDecimals(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// Only the size of the pitch counts, so -1 runs the clock forward at normal speed and 16,000,000
// ns at pitch 1.5 becomes 24,000,000. Zero or a non-finite pitch stops the clock. A rate of
// exactly 1 skips the trip through double and its rounding.
Nanos pitched(Nanos delta, float pitch) {
    float rate = std::isfinite(pitch) ? std::fabs(pitch) : 0.0f;
    if (rate == 1.0f) return delta;
    return static_cast<Nanos>(std::llround(static_cast<double>(delta) * static_cast<double>(rate)));
}

}  // namespace

void AudioClip::reflect(Reflector& r) {
    r.field("length", length);
    r.field("file", file);
    // The negated test catches NaN too. The path entry makes the error point at the length field
    // and is popped so later errors don't inherit it; the reset to 0 comes last so the message
    // quotes the value as read.
    if (r.currentMode() == Reflector::Mode::Read && !(length >= 0)) {
        ReflectContext& ctx = r.context();
        ctx.fieldPath.emplace_back("length");
        ctx.error("a clip's length must be 0 seconds or more, got " + std::to_string(length));
        ctx.fieldPath.pop_back();
        length = 0;
    }
}

std::string AudioRecord::describe() const {
    std::string id = " #" + std::to_string(sourceId);
    switch (kind) {
        case Kind::Play: {
            std::string s = "play" + id + " " + event.clipName + " volume=" + twoDecimals(event.volume);
            if (event.oneShot) s += " one-shot scale=" + twoDecimals(event.volumeScale);
            if (event.pitch != 1.0f) s += " pitch=" + twoDecimals(event.pitch);
            if (event.loop) s += " loop";
            if (event.startTime > 0) s += " from=" + twoDecimals(event.startTime);
            return s;
        }
        case Kind::Stop:
            return "stop" + id;
        case Kind::SetVolume:
            return "volume" + id + " " + twoDecimals(volume);
        case Kind::Pause:
            return "pause" + id;
        case Kind::Resume:
            return "resume" + id;
    }
    return "?";
}

void RecordingAudioOutput::play(const AudioPlayEvent& event) {
    AudioRecord r;
    r.kind = AudioRecord::Kind::Play;
    r.sourceId = event.sourceId;
    r.event = event;
    list.push_back(std::move(r));
}

void RecordingAudioOutput::stop(int sourceId) { list.push_back({AudioRecord::Kind::Stop, sourceId, {}, 0}); }

void RecordingAudioOutput::setVolume(int sourceId, float volume) {
    list.push_back({AudioRecord::Kind::SetVolume, sourceId, {}, volume});
}

void RecordingAudioOutput::pause(int sourceId) { list.push_back({AudioRecord::Kind::Pause, sourceId, {}, 0}); }

void RecordingAudioOutput::resume(int sourceId) { list.push_back({AudioRecord::Kind::Resume, sourceId, {}, 0}); }

// Hands over the records and leaves the list empty, so each call returns only what came since the
// last one.
std::vector<AudioRecord> RecordingAudioOutput::take() { return std::exchange(list, {}); }

void AudioSource::reflect(Reflector& r) {
    r.field("clip", clip);
    r.field("volume", level);
    r.field("pitch", pitch);
    r.field("loop", loop);
    r.field("playOnAwake", playOnAwake);
    r.field("mute", muted);
    if (r.currentMode() == Reflector::Mode::Read) level = clampVolume(level, 1.0f);
}

void AudioSource::awake() { enroll(); }

// An id of 0 means not enrolled. The test makes repeated calls harmless: the source keeps its
// first id and is listed once.
void AudioSource::enroll() {
    if (sourceId == 0) sourceId = world().system<AudioSystem>().enroll(this);
}

// Runs on each enabling, so a source that was disabled starts its clip from the beginning again,
// as onDisable stops it rather than pausing.
void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::warnOnce(const std::string& key, const std::string& text) {
    if (warned.insert(key).second) world().log().warning("AudioSource on \"" + object().path() + "\": " + text);
}

// Null until the source has an id, so the setters can run earlier and change only their fields.
AudioOutput* AudioSource::output() const {
    if (sourceId == 0) return nullptr;
    return &world().system<AudioSystem>().output();
}

float AudioSource::heardVolume() const {
    if (muted) return 0.0f;
    const AudioSystem* system = world().findSystem<AudioSystem>();
    return level * (system ? system->listenerVolume() : 1.0f);
}

// A true result promises an active source, a clip and an id, which is why play and playOneShot use
// output() without a null test. The warning key includes the call's name, so each kind of call
// warns once per reason.
bool AudioSource::canPlay(const char* what, const AudioClip* wanted) {
    if (!isActiveAndEnabled()) {
        warnOnce(std::string("inactive:") + what,
                 std::string(what) + " ignored: the source is disabled or its object is hidden");
        return false;
    }
    if (!wanted) {
        warnOnce(std::string("no-clip:") + what, std::string(what) + " ignored: no clip");
        return false;
    }
    enroll();  // a source built inside a construction batch can be played before its awake
    return true;
}

// One held sound is enough to make the source paused, even while a newer one is heard.
void AudioSource::refreshPaused() {
    paused = (mainPlaying && mainHeld) ||
             std::any_of(oneShots.begin(), oneShots.end(), [](const OneShot& s) { return s.held; });
}

// A non-finite value falls back to the present level and so changes nothing.
void AudioSource::setVolume(float value) {
    float next = clampVolume(value, level);
    if (next == level) return;
    level = next;
    if (sounding())
        if (AudioOutput* out = output()) out->setVolume(sourceId, heardVolume());
}

// The level is left alone, so unmuting brings back the volume set before or during the mute.
void AudioSource::setMute(bool value) {
    if (muted == value) return;
    muted = value;
    if (sounding())
        if (AudioOutput* out = output()) out->setVolume(sourceId, heardVolume());
}

void AudioSource::play() {
    const AudioClip* c = clip.get();
    if (!canPlay("play", c)) return;
    // Restarts the main sound and leaves one-shots running. Pitch, loop, length and name are
    // copied, so later edits to the fields or the clip don't alter the sound already under way.
    // Clearing the hold may end the pause, hence refreshPaused.
    mainPlaying = true;
    mainHeld = false;
    mainLoop = loop;
    mainElapsed = 0;
    mainLength = durationNanos(std::max(0.0f, c->length));
    mainPitch = pitch;
    mainClipName = c->name;
    refreshPaused();
    AudioPlayEvent e;
    e.sourceId = sourceId;
    e.clipName = c->name;
    e.volume = heardVolume();
    e.pitch = pitch;
    e.loop = loop;
    output()->play(e);
}

void AudioSource::playOneShot(const Ref<AudioClip>& oneShotClip, float volumeScale) {
    const AudioClip* c = oneShotClip.get();
    if (!canPlay("playOneShot", c)) return;
    float scale = clampVolume(volumeScale, 1.0f);
    oneShots.push_back({c->name, durationNanos(std::max(0.0f, c->length)), 0, scale, pitch, false});
    AudioPlayEvent e;
    e.sourceId = sourceId;
    e.clipName = c->name;
    // The event's volume already includes the scale: a heard volume of 0.8 at scale 0.5 is sent as
    // 0.4, with 0.5 beside it in volumeScale.
    e.volume = heardVolume() * scale;
    e.volumeScale = scale;
    e.pitch = pitch;
    e.oneShot = true;
    output()->play(e);
}

void AudioSource::stop() {
    // Asked before the state is cleared, since afterwards there would be nothing left to show that
    // a stop must be sent. One stop covers the main sound and the one-shots.
    bool had = sounding();
    mainPlaying = false;
    mainHeld = false;
    mainElapsed = 0;
    oneShots.clear();
    paused = false;
    if (had)
        if (AudioOutput* out = output()) out->stop(sourceId);
}

// Holds only what isn't held yet. A repeated pause finds nothing new and sends no event, while a
// sound started during a pause can still be paused by a further call.
void AudioSource::pause() {
    bool any = false;
    if (mainPlaying && !mainHeld) mainHeld = any = true;
    for (OneShot& s : oneShots)
        if (!s.held) s.held = any = true;
    if (!any) return;
    paused = true;
    if (AudioOutput* out = output()) out->pause(sourceId);
}

void AudioSource::unPause() {
    if (!paused) return;
    mainHeld = false;
    for (OneShot& s : oneShots) s.held = false;
    paused = false;
    if (AudioOutput* out = output()) out->resume(sourceId);
}

bool AudioSource::isPlaying() const {
    if (mainPlaying && !mainHeld) return true;
    return std::any_of(oneShots.begin(), oneShots.end(), [](const OneShot& s) { return !s.held; });
}

void AudioSource::advance(Nanos unscaled) {
    // Natural ends are not sent to the output: a device ends a sound by itself.
    if (mainPlaying && !mainHeld) {
        mainElapsed += pitched(unscaled, mainPitch);
        if (mainElapsed >= mainLength) {
            if (!mainLoop) {
                mainPlaying = false;
                mainElapsed = 0;
            } else {
                // The overshoot carries into the next round: a 2 s loop that reaches 2.1 s
                // continues at 0.1 s. A loop of zero length stays at 0, which avoids a division by
                // zero.
                mainElapsed = mainLength > 0 ? mainElapsed % mainLength : 0;
            }
        }
    }
    for (OneShot& s : oneShots)
        if (!s.held) s.elapsed += pitched(unscaled, s.pitch);
    std::erase_if(oneShots, [](const OneShot& s) { return s.elapsed >= s.length; });
    refreshPaused();
}

// Uses the values stored when the sound began, not the current fields, and sends the elapsed time
// as startTime so the new output picks up midway. A pause names only the source, so it has to fall
// between the two groups for the second to stay audible.
void AudioSource::announce(AudioOutput& out) const {
    auto mainEvent = [&] {
        AudioPlayEvent e;
        e.sourceId = sourceId;
        e.clipName = mainClipName;
        e.volume = heardVolume();
        e.pitch = mainPitch;
        e.loop = mainLoop;
        e.startTime = static_cast<float>(toSeconds(mainElapsed));
        return e;
    };
    auto shotEvent = [&](const OneShot& s) {
        AudioPlayEvent e;
        e.sourceId = sourceId;
        e.clipName = s.clipName;
        e.volume = heardVolume() * s.scale;
        e.volumeScale = s.scale;
        e.pitch = s.pitch;
        e.oneShot = true;
        e.startTime = static_cast<float>(toSeconds(s.elapsed));
        return e;
    };
    // Held sounds first, then the pause, then the ones still sounding.
    if (mainPlaying && mainHeld) out.play(mainEvent());
    for (const OneShot& s : oneShots)
        if (s.held) out.play(shotEvent(s));
    if (paused) out.pause(sourceId);
    if (mainPlaying && !mainHeld) out.play(mainEvent());
    for (const OneShot& s : oneShots)
        if (!s.held) out.play(shotEvent(s));
}

// Starting lastFrame at the present keeps the first frame from counting time that passed before
// the system existed.
AudioSystem::AudioSystem(World& world)
    : world(world), out(std::make_unique<RecordingAudioOutput>()), lastFrame(world.time().unscaledNanos()) {}

// Passing null brings back a recording output, so out is never empty after this call.
void AudioSystem::setOutput(std::unique_ptr<AudioOutput> output) {
    out = output ? std::move(output) : std::make_unique<RecordingAudioOutput>();
    for (const Entry& e : sources)
        if (AudioSource* s = e.source.get(); s && s->sounding()) s->announce(*out);
}

void AudioSystem::setListenerVolume(float volume) {
    float next = clampVolume(volume, listener);
    if (next == listener) return;
    listener = next;
    for (const Entry& e : sources)
        if (AudioSource* s = e.source.get(); s && s->sounding()) out->setVolume(s->id(), s->heardVolume());
}

// The Ref tells whether the source still exists; the raw pointer is only a key for componentGone
// to compare, not to follow. Ids count upward and aren't handed out again when a source goes.
int AudioSystem::enroll(AudioSource* source) {
    sources.push_back({Ref<AudioSource>(source), source});
    return nextId++;
}

void AudioSystem::beforeFrame() {
    Nanos now = world.time().unscaledNanos();
    Nanos delta = now - lastFrame;
    lastFrame = now;
    for (const Entry& e : sources)
        if (AudioSource* s = e.source.get(); s && s->sounding()) s->advance(delta);
    // Entries whose source has gone are dropped after the loop, so the list doesn't change while
    // it is walked.
    std::erase_if(sources, [](const Entry& e) { return !e.source; });
}

void AudioSystem::componentGone(Component* c) {
    std::erase_if(sources, [c](const Entry& e) { return e.key == c; });
}

void registerAudioTypes(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource");
    types.addAsset<AudioClip>();
}

}  // namespace engine
