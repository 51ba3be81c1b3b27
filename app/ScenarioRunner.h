// Plays a checked scenario: launches the game on fake platform services with a durable store,
// runs the steps frame by frame and writes the transcript (docs/scenarios.md).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScenarioParser.h"
#include "app/Transcript.h"
#include "engine/Log.h"

namespace app {

class Game;

// What opening the store before the run found: its warnings and errors and what the player should
// be told. The first launch says them, as the game would have on opening the store itself.
struct StoreOpening {
    std::vector<engine::LogLine> lines;
    std::vector<std::string> notices;
};

class ScenarioRunner {
public:
    ScenarioRunner(Scenario scenario, std::string contentRoot, std::string dataDir, Transcript& transcript,
                   StoreOpening opened = {});
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // 0 or 1; nullopt with `error` set when the game could not be launched.
    std::optional<int> run(std::string& error);

private:
    class Session;
    std::unique_ptr<Session> session;
};

}  // namespace app
