// The scenario transcript: one JSON object per line, every one stamped with game time, in a fixed
// key order and with rounded numbers so that the same session always gives the same bytes. Also
// the collector that turns what a world reported during a frame into event lines, and the dumps.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Store.h"
#include "engine/World.h"

namespace app {

using OrderedJson = nlohmann::ordered_json;

// Floats rounded to six significant digits (below 1e-5 they read 0), recursively; integers,
// texts and key order stay as they are.
OrderedJson tidyNumbers(OrderedJson value);
// Game seconds rounded to milliseconds.
double transcriptTime(double seconds);

class Transcript {
public:
    explicit Transcript(std::ostream& out) : out(out) {}
    // Writes {"t": t, ...fields} as one line.
    void write(double t, const OrderedJson& fields);
    int linesWritten() const { return count; }
    // Event lines written so far of that kind whose text holds the fragment (any, when empty).
    int countEvents(const std::string& kind, const std::string& fragment) const;

private:
    std::ostream& out;
    int count = 0;
    std::vector<std::pair<std::string, std::string>> events;  // kind, line
};

// Listens to one world and, when asked, writes what happened since the last call: platform
// events, then audio, then log lines, then scene changes.
class EventCollector {
public:
    EventCollector() = default;
    EventCollector(const EventCollector&) = delete;
    EventCollector& operator=(const EventCollector&) = delete;
    ~EventCollector() { detach(); }

    // Before content is built: log lines from the first one on.
    void attachLog(engine::World& world);
    // Once the first scene exists: scene changes from then on; the current scene is reported too.
    void attachScenes(engine::World& world);
    void detach();
    void flush(double t, Transcript& transcript);

private:
    struct SourceInfo {
        std::string clip;
        bool music = false;
    };
    void writeAudio(double t, Transcript& transcript);

    engine::World* world = nullptr;
    engine::ScopedConnection logListener, sceneCallback;
    std::vector<engine::LogLine> logLines;
    std::vector<std::string> scenes;
    std::map<int, SourceInfo> sources;
};

// An object by path: from a root of the active or the persistent scene (a leading '/' is allowed),
// then with the active scene's name as a first step, then as the end of an object's path. Hidden
// objects are found too, but of several with the same path a shown one wins. Null when none matches.
engine::Object* findObjectByPath(engine::World& world, const std::string& path);

OrderedJson dumpStore(const engine::KeyValueStore& store);
OrderedJson dumpRun(engine::World& world);
OrderedJson dumpButtons(engine::World& world);
// dumpObject of the object at the path, or null.
OrderedJson dumpObjectAt(engine::World& world, const std::string& path);

// Whether the panel of that name is shown: a panel field of the level controller, or else an
// object at that path.
bool panelShown(engine::World& world, const std::string& name);
// The complete, fail or revive screen is shown.
bool resultShown(engine::World& world);

}  // namespace app
