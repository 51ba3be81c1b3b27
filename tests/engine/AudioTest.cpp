// Sound as the game hears it: what reaches the output and at which volume, when sounds end on
// their own, and that hidden or destroyed sources fall silent.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "tests/support/AssetTableContext.h"

using namespace engine;
using test_support::AssetTableContext;

namespace {

using Lines = std::vector<std::string>;

// Counts only lines at Warning level, so the same text logged at another level is not included.
int warningsMentioning(World& world, const std::string& fragment) {
    int n = 0;
    for (auto& line : world.log().lines())
        if (line.level == LogLevel::Warning && line.text.find(fragment) != std::string::npos) ++n;
    return n;
}

// Works without a sound device: the output in place from the start records each call, and the
// tests compare those records as text.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        music.name = "Music/Wedding";
        // The lengths are whole numbers of the 0.25 s frames used below: 16 for the music, 2 for
        // the chime and 4 for the whoosh. Ends therefore fall exactly on a frame.
        music.length = 4;
        chime.name = "Sfx/Chime";
        chime.length = 0.5f;
        whoosh.name = "Sfx/Whoosh";
        whoosh.length = 1;
        source = speaker->addComponent<AudioSource>();
        // It is on by default; off, each test starts in silence and decides for itself when the
        // source plays.
        source->playOnAwake = false;
        source->clip = &music;
    }
    // Takes the records out, so each call returns only what reached the output since the last one.
    // Some tests call it just to clear the list. It works only while the recording output is
    // plugged in, as recording() is null for any other.
    Lines heard() {
        Lines out;
        for (auto& r : audio.recording()->take()) out.push_back(r.describe());
        return out;
    }
    void frames(int n, float seconds = 0.25f) {
        for (int i = 0; i < n; ++i) world.step(seconds);
    }

    // audio and speaker are initialised from world, so it has to be declared before them.
    World world;
    AudioSystem& audio = world.system<AudioSystem>();
    AudioClip music, chime, whoosh;
    Object* speaker = world.createObject("Speaker");
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, PlayAndStopReachTheOutputWithTheirVolumes) {
    source->setVolume(0.5f);
    source->loop = true;
    audio.setListenerVolume(0.8f);
    source->play();
    ASSERT_EQ(audio.recording()->records().size(), 1u);
    // Refers into the list of records, so it must not be used after heard() has taken them out.
    const AudioPlayEvent& e = audio.recording()->records()[0].event;
    EXPECT_EQ(e.sourceId, source->id());
    EXPECT_NE(e.sourceId, 0);
    EXPECT_EQ(e.clipName, "Music/Wedding");
    EXPECT_FLOAT_EQ(e.volume, 0.4f) << "source volume times listener volume";
    EXPECT_TRUE(e.loop);
    EXPECT_FALSE(e.oneShot);
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=0.40 loop"}));
    EXPECT_TRUE(source->isPlaying());

    source->stop();
    source->stop();
    EXPECT_EQ(heard(), (Lines{"stop #1"})) << "stopping a silent source tells nobody";
    EXPECT_FALSE(source->isPlaying());

    // A second source gets its own number, 2, and its one-shot is scaled by the same listener
    // volume of 0.8.
    auto* other = world.createObject("Other")->addComponent<AudioSource>();
    other->playOneShot(&chime);
    EXPECT_EQ(heard(), (Lines{"play #2 Sfx/Chime volume=0.80 one-shot scale=1.00"}));
}

// A one-shot's volume is the source's volume times its scale: 0.5 times 0.5 gives 0.25. The scale
// of 4 is cut to 1, which leaves 0.5.
TEST_F(AudioTest, OneShotsAddToTheMainClipAndEndAfterTheirLength) {
    world.time().setTimeScale(0);  // a paused game still hears its sounds out
    source->setVolume(0.5f);
    source->play();
    source->playOneShot(&chime, 0.5f);
    source->playOneShot(&whoosh, 4.0f);
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=0.50", "play #1 Sfx/Chime volume=0.25 one-shot scale=0.50",
                              "play #1 Sfx/Whoosh volume=0.50 one-shot scale=1.00"}));
    source->stop();
    EXPECT_EQ(heard(), (Lines{"stop #1"})) << "stop ends the one-shots too";
    EXPECT_FALSE(source->isPlaying());

    // The chime lasts 0.5 s, so it is still sounding after one frame and over after the second,
    // even with the time scale at 0.
    source->playOneShot(&chime);
    frames(1);
    EXPECT_TRUE(source->isPlaying());
    frames(1);
    EXPECT_FALSE(source->isPlaying()) << "0.5 s of unscaled time have passed";
    EXPECT_EQ(heard(), (Lines{"play #1 Sfx/Chime volume=0.50 one-shot scale=1.00"}))
        << "a device ends a sound by itself; no stop is sent";
}

TEST_F(AudioTest, MainClipEndsOrLoopsAtItsLength) {
    struct Case {
        const char* name;
        bool loop;
        float pitch;
        int frames;
        bool playing;
        float time;
    };
    // The whoosh lasts 1 s. Five frames make 1.25 s and wrap to 0.25 when looping; two frames at
    // pitch 2 already make 1 s, and six at pitch 0.5 make 0.75 s. A clip that has ended reports
    // time 0.
    const std::vector<Case> cases = {
        {"just before the end", false, 1, 3, true, 0.75f},
        {"at the end", false, 1, 4, false, 0},
        {"looping wraps", true, 1, 5, true, 0.25f},
        {"pitch 2 plays twice as fast", false, 2, 2, false, 0},
        {"pitch 0.5 plays half as fast", false, 0.5f, 6, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->clip = &whoosh;
        source->loop = c.loop;
        source->pitch = c.pitch;
        source->play();
        frames(c.frames);
        EXPECT_EQ(source->isPlaying(), c.playing);
        EXPECT_FLOAT_EQ(source->time(), c.time);
        // Silences cases that are still playing, so the next one starts from nothing.
        source->stop();
    }
}

TEST_F(AudioTest, VolumeIsClampedAndChangesReachTheOutput) {
    struct Case {
        float set;
        float expected;
    };
    // The order matters for the last entry: NAN is ignored, so the volume stays at the 0.3 set
    // just before it.
    for (const Case& c : std::vector<Case>{{1.5f, 1}, {-0.2f, 0}, {0.3f, 0.3f}, {NAN, 0.3f}}) {
        source->setVolume(c.set);
        EXPECT_FLOAT_EQ(source->volume(), c.expected) << "set " << c.set;
    }
    EXPECT_TRUE(heard().empty()) << "a silent source has nothing to tell the output";

    // Never plays, so the listener volume changes below must not produce a line for it.
    auto* idle = world.createObject("Idle")->addComponent<AudioSource>();
    idle->playOnAwake = false;
    source->setVolume(0.5f);
    source->play();
    source->setVolume(0.6f);
    source->setMute(true);
    EXPECT_TRUE(source->isPlaying()) << "a muted source plays on, silently";
    source->setMute(false);
    // Changing the listener volume sends the new product for what is playing: 0.6 times 0.5 is
    // 0.30. The 7 is cut to 1, which brings back 0.60.
    audio.setListenerVolume(0.5f);
    audio.setListenerVolume(7.0f);
    EXPECT_FLOAT_EQ(audio.listenerVolume(), 1.0f);
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=0.50", "volume #1 0.60", "volume #1 0.00", "volume #1 0.60",
                              "volume #1 0.30", "volume #1 0.60"}));

    // A one-shot started while muted is still sent, at volume 0, instead of being dropped.
    source->setMute(true);
    source->playOneShot(&chime);
    EXPECT_EQ(heard(), (Lines{"volume #1 0.00", "play #1 Sfx/Chime volume=0.00 one-shot scale=1.00"}));
}

// The pause holds the main clip at 0.25 s through twenty frames, while the chime started meanwhile
// runs on its own clock and ends after two. After unPause() one more frame gives 0.5.
TEST_F(AudioTest, PauseHoldsTheClockUntilUnpaused) {
    source->play();
    frames(1);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    frames(20);
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
    source->playOneShot(&chime);
    EXPECT_TRUE(source->isPlaying()) << "a one-shot started while paused plays";
    frames(2);
    EXPECT_FALSE(source->isPlaying());
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    frames(1);
    EXPECT_FLOAT_EQ(source->time(), 0.5f);
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=1.00", "pause #1",
                              "play #1 Sfx/Chime volume=1.00 one-shot scale=1.00", "resume #1"}));

    // The source is already playing, so this sends nothing, and neither does the pause() after the
    // stop.
    source->unPause();
    source->stop();
    source->pause();
    EXPECT_EQ(heard(), (Lines{"stop #1"})) << "nothing to resume or pause";
}

// Hiding the object ends the main clip and the one-shot with a single stop, and calls to play
// while hidden reach no output.
TEST_F(AudioTest, HiddenObjectStopsItsSource) {
    source->play();
    source->playOneShot(&chime);
    heard();
    speaker->setActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(heard(), (Lines{"stop #1"}));

    source->play();
    source->playOneShot(&chime);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(warningsMentioning(world, "play ignored: the source is disabled or its object is hidden"), 1);

    speaker->setActive(true);
    EXPECT_TRUE(heard().empty()) << "without playOnAwake, showing it again stays silent";
    speaker->setActive(false);
    // Set while the object is hidden, so it is the showing that starts the sound, not the
    // assignment.
    source->playOnAwake = true;
    speaker->setActive(true);
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=1.00"})) << "with playOnAwake, it starts again";

    source->setEnabled(false);
    EXPECT_EQ(heard(), (Lines{"stop #1"})) << "disabling the component does the same";
}

// Whichever way a source goes, the output must be told to stop exactly once. The clip loops, so it
// cannot have ended by itself.
TEST_F(AudioTest, DestroyedSourceStops) {
    struct Case {
        const char* name;
        std::function<void(World&, AudioSource*)> destroy;
    };
    const std::vector<Case> cases = {
        {"its object destroyed", [](World& w, AudioSource* s) { w.destroy(&s->object()); }},
        {"the source destroyed", [](World& w, AudioSource* s) { w.destroy(s); }},
        {"the source destroyed at once", [](World& w, AudioSource* s) { w.destroyImmediate(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = world.createObject("Doomed")->addComponent<AudioSource>();
        s->clip = &music;
        s->loop = true;
        s->play();
        // Read before the source is destroyed, because s must not be used afterwards.
        int id = s->id();
        EXPECT_EQ(heard(), (Lines{"play #" + std::to_string(id) + " Music/Wedding volume=1.00 loop"}));
        c.destroy(world, s);
        // Steps on before looking, so a stop that is sent a second time in a later frame is caught
        // as well.
        frames(2);
        EXPECT_EQ(heard(), (Lines{"stop #" + std::to_string(id)}));
    }
    audio.setListenerVolume(0.5f);
    EXPECT_TRUE(heard().empty()) << "no call names a source that is gone";
}

// The clip and volume are set after the component is added, so starting at once would miss them.
// Between beginConstruction() and endConstruction() the start is held back, and the line then
// shows the final volume of 0.70.
TEST_F(AudioTest, PlayOnAwakeStartsOnceTheObjectIsBuilt) {
    world.beginConstruction();
    Object* band = world.createObject("Band");
    auto* s = band->addComponent<AudioSource>();
    s->clip = &music;
    s->setVolume(0.7f);
    auto* quiet = band->addComponent<AudioSource>();  // no clip: silent, and no complaint
    EXPECT_TRUE(heard().empty());
    world.endConstruction();
    EXPECT_EQ(heard(), (Lines{"play #" + std::to_string(s->id()) + " Music/Wedding volume=0.70"}));
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_EQ(warningsMentioning(world, "AudioSource"), 0);
}

// The second play() repeats a complaint already made and stays quiet; playOneShot() has a warning
// of its own.
TEST_F(AudioTest, MissingClipWarnsOnceAndPlaysNothing) {
    source->clip = nullptr;
    source->play();
    source->play();
    source->playOneShot(nullptr);
    EXPECT_TRUE(heard().empty());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(warningsMentioning(world, "AudioSource on \"Speaker\": play ignored: no clip"), 1);
    EXPECT_EQ(warningsMentioning(world, "playOneShot ignored: no clip"), 1);
}

// Counts what it is told, to show that sounds go to whatever output is plugged in.
class CountingOutput : public AudioOutput {
public:
    // Counts into the test's own variable, because setOutput() takes ownership of the object. That
    // variable has to live as long as this output is plugged in.
    explicit CountingOutput(int& calls) : calls(calls) {}
    void play(const AudioPlayEvent&) override { ++calls; }
    void stop(int) override { ++calls; }
    void setVolume(int, float) override { ++calls; }
    void pause(int) override { ++calls; }
    void resume(int) override { ++calls; }
    int& calls;
};

// A new output is told about each sound still going, with the position it has reached: three
// frames for the music make 0.75 s, one frame for the chime and the whoosh 0.25 s. A paused source
// is announced as a play followed by a pause.
TEST_F(AudioTest, NewOutputTakesOverWhatIsSounding) {
    source->play();
    frames(2);
    source->playOneShot(&chime, 0.5f);
    auto* paused = world.createObject("Paused")->addComponent<AudioSource>();
    paused->clip = &whoosh;
    paused->play();
    frames(1);
    paused->pause();
    // The new recording starts empty, so the lines sent to the old output do not show up below.
    audio.setOutput(std::make_unique<RecordingAudioOutput>());
    int id = paused->id();
    EXPECT_EQ(heard(), (Lines{"play #1 Music/Wedding volume=1.00 from=0.75",
                              "play #1 Sfx/Chime volume=0.50 one-shot scale=0.50 from=0.25",
                              "play #" + std::to_string(id) + " Sfx/Whoosh volume=1.00 from=0.25",
                              "pause #" + std::to_string(id)}));

    int calls = 0;
    audio.setOutput(std::make_unique<CountingOutput>(calls));
    EXPECT_EQ(audio.recording(), nullptr);
    // The same four calls as listed above, three plays and a pause; the stop that follows makes
    // the fifth.
    EXPECT_EQ(calls, 4);
    source->stop();
    EXPECT_EQ(calls, 5);
    audio.setOutput(nullptr);
    ASSERT_NE(audio.recording(), nullptr) << "no output means the silent recording one";
}

TEST(AudioJson, ClipsAndSourcesReadFromContent) {
    AudioClip clip;
    clip.name = "Sfx/Kiss";
    AssetTableContext ctx;
    readFields(clip, Json::parse(R"({"$kind": "AudioClip", "length": 2.5, "file": "audio/kiss.ogg"})"), ctx);
    EXPECT_EQ(ctx.errors, Lines{});
    EXPECT_FLOAT_EQ(clip.length, 2.5f);
    EXPECT_EQ(clip.file, "audio/kiss.ogg");

    World world;
    registerAudioTypes(world.types());
    EXPECT_TRUE(world.types().hasAsset("AudioClip"));
    // Holds back playOnAwake until the fields have been read; the clip is not there before that.
    world.beginConstruction();
    auto* source = dynamic_cast<AudioSource*>(world.createObject("Lips")->addComponentByName("AudioSource"));
    ASSERT_NE(source, nullptr);
    ctx.assets["AudioClip:Sfx/Kiss"] = &clip;
    readFields(*source, Json::parse(R"({"clip": "Sfx/Kiss", "volume": 3, "loop": true, "pitch": 1.25})"), ctx);
    world.endConstruction();
    EXPECT_EQ(ctx.errors, Lines{});
    EXPECT_FLOAT_EQ(source->volume(), 1.0f) << "content volumes are clamped like set ones";
    EXPECT_TRUE(source->isPlaying()) << "playOnAwake is on unless content turns it off";
    // Fields the content left out are written too, with their defaults, and the volume appears as
    // the clamped 1.0, not the 3 that was read.
    EXPECT_EQ(writeFields(*source, ctx), Json::parse(R"({"clip": "Sfx/Kiss", "volume": 1.0, "pitch": 1.25, "loop": true,
                              "playOnAwake": true, "mute": false})"));
}

// The bad value is reported and not kept: the length is 0 afterwards.
TEST(AudioJson, NegativeLengthIsAnError) {
    AudioClip clip;
    AssetTableContext ctx;
    readFields(clip, Json::parse(R"({"length": -1})"), ctx);
    ASSERT_EQ(ctx.errors.size(), 1u);
    EXPECT_NE(ctx.errors[0].find("length: a clip's length must be 0 seconds or more"), std::string::npos)
        << ctx.errors[0];
    EXPECT_FLOAT_EQ(clip.length, 0.0f);
}

}  // namespace
