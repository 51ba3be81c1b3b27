// Plays a checked scenario: launches the game on fake platform services with a durable store,
// runs the steps frame by frame and writes the transcript (docs/scenarios.md).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/ScenarioParser.h"
#include "app/Transcript.h"

namespace app {

class Game;

class ScenarioRunner {
public:
    ScenarioRunner(Scenario scenario, std::string contentRoot, std::string dataDir, Transcript& transcript);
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
