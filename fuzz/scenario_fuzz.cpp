// The scenario parser on any text, and the runner on what it accepts (kept short, on the
// game content, with the store in this process's scratch directory).
#include <sstream>

#include "app/ScenarioParser.h"
#include "app/ScenarioRunner.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr long long kMostFrames = 600;  // the runner is run on short scripts only, to stay quick

long long mostFrames(const app::Scenario& sc) {
    long long frames = 0;
    for (const app::Step& s : sc.steps) {
        if (s.kind == app::StepKind::Wait || s.kind == app::StepKind::Drag)
            frames += std::max<long long>(1, app::framesFor(s.seconds, sc.frame));
        if (s.kind == app::StepKind::WaitUntil) frames += app::framesFor(s.timeout, sc.frame);
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::Scenario scenario;
    try {
        scenario = app::parseScenarioText(fuzz::text(data, size), "fuzz.json", fuzz::scratchDir());
    } catch (const app::BadScenario&) {
        return 0;
    }
    if (mostFrames(scenario) > kMostFrames || scenario.steps.size() > 40) return 0;
    scenario.dataDir.reset();  // never a directory the input names
    std::ostringstream out;
    app::Transcript transcript(out);
    app::ScenarioRunner runner(std::move(scenario), fuzz::gameContent(), fuzz::scratchDir() + "/store", transcript);
    std::string error;
    runner.run(error);
    return 0;
}
