// The scenario runner on a small content tree of its own: bad files are refused before anything
// runs, failed expectations set the exit status without stopping the script, and the same file
// always gives the same transcript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Scenario.h"
#include "engine/DataDirLock.h"

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

// A gameplay scene with a level controller, two plain Confidance levels, a touch field, a main
// menu with a settings button and a hidden complete screen; and a splash scene in front of it.
const char* kGamePlay = R"json({ "objects": [
  { "name": "GameManager", "components": [ { "$type": "GameManager", "score": 2,
      "Scenerio1_Levels": [ { "object": "Levels/One" }, { "object": "Levels/Two" } ],
      "MainMenu": { "object": "Canvas/MainMenu" },
      "GamePlayScreen": { "object": "Canvas/GamePlayScreen" },
      "CompleteScreen": { "object": "Canvas/CompleteScreen" },
      "TouchFeild": { "object": "Canvas/TouchFeild" } } ] },
  { "name": "Levels", "children": [
      { "name": "One", "active": false, "components": [ { "$type": "LevelProperties", "haveSquad": false } ] },
      { "name": "Two", "active": false, "components": [ { "$type": "LevelProperties", "haveSquad": false } ] } ] },
  { "name": "Canvas", "components": [ { "$type": "Canvas" } ], "children": [
      { "name": "TouchFeild", "components": [
          { "$type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
          { "$type": "Image", "color": [1, 1, 1, 0] }, { "$type": "FixedTouchField" } ] },
      { "name": "MainMenu", "components": [ { "$type": "RectTransform" } ], "children": [
          { "name": "SettingsBtn", "components": [
              { "$type": "RectTransform", "anchorMin": [0.9, 0.9], "anchorMax": [0.9, 0.9], "sizeDelta": [80, 80] },
              { "$type": "Image" }, { "$type": "Button", "onClickCalls": [ { "target": { "object": "GameManager",
                  "component": "GameManager" }, "operation": "SettingsPopup", "argument": true } ] } ] } ] },
      { "name": "GamePlayScreen", "active": false, "components": [ { "$type": "RectTransform" } ] },
      { "name": "CompleteScreen", "active": false, "components": [ { "$type": "RectTransform" } ], "children": [
          { "name": "NextBtn", "components": [
              { "$type": "RectTransform" }, { "$type": "Image" },
              { "$type": "Button", "onClickCalls": [ { "target": { "object": "GameManager", "component": "GameManager" },
                                                       "operation": "Next" } ] } ] } ] } ] } ] })json";

// The splash waits for its policy gate, which lets an install that accepted the policy straight through.
const char* kSplash = R"({ "objects": [ { "name": "Splash", "components": [ { "$type": "Splash" } ] },
  { "name": "SplashManager", "components": [ { "$type": "SplashManager", "Callback": { "object": "Splash" } } ] } ] })";

// What one run of the command leaves behind. The flag tells a transcript that was never written
// from one that is empty, which the tests of refused files depend on.
struct Result {
    int status = -1;
    std::string out, err, transcript;
    bool transcriptWritten = false;

    // Each line of the transcript is a JSON value of its own. Parsing throws on a malformed line,
    // so a broken transcript fails the test that reads it.
    std::vector<OrderedJson> lines() const {
        std::vector<OrderedJson> parsed;
        std::istringstream in(transcript);
        for (std::string line; std::getline(in, line);) parsed.push_back(OrderedJson::parse(line));
        return parsed;
    }
    // The kind of a line shows in which key it has, such as "event", "dump" or "expect_failed", so
    // filtering by key picks out one kind in the order written.
    std::vector<OrderedJson> linesWith(const std::string& key) const {
        std::vector<OrderedJson> found;
        for (auto& l : lines())
            if (l.contains(key)) found.push_back(l);
        return found;
    }
};

class ScenarioRunnerTest : public ::testing::Test {
protected:
    // Makes a complete small game that can be launched: a build list, its two scenes and the
    // Services prefab.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterised tests contain slashes, which would turn into nested folders.
        // TearDown removes just the parent of dir, so the name has to stay a single folder.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("aisle-scenario-test-" + std::to_string(getpid())) / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "content" / "scenes");
        fs::create_directories(dir / "content" / "resources" / "Prefabs");
        // The order matters: Splash comes first, so it is the scene a launch begins with unless a
        // scenario says otherwise.
        write("content/build.json", R"(["Splash", "GamePlay"])");
        write("content/scenes/GamePlay.json", kGamePlay);
        write("content/scenes/Splash.json", kSplash);
        // A launch fails without this prefab, as the test of games that cannot launch shows.
        write("content/resources/Prefabs/Services.json",
              R"({ "objects": [ { "name": "Services", "children": [
                   { "name": "AdsManager", "components": [ { "$type": "AdsManager" } ] } ] } ] })");
    }
    void TearDown() override {
        std::error_code ec;
        // Removes this process's whole directory, and the error code keeps a failed removal from
        // throwing.
        fs::remove_all(dir.parent_path(), ec);
    }

    // Paths are relative to dir, so layout files land beside the scenario file that names them.
    // Opening the file for output empties an old one, which lets a test write the same name twice.
    // The full path is returned for the command line.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Saves the text as a file first, because the command takes a file name. Repeated calls reuse
    // the name, so two runs of the same text differ in nothing the command is given.
    Result run(const std::string& scenario, const std::string& name = "scenario.json") {
        return runFile(write(name, scenario).string());
    }
    // Runs the command on an existing or absent file, with the test's own content and the
    // transcript sent to a file. run() ends here as well.
    Result runFile(const std::string& file) {
        Result r;
        fs::path out = dir / "transcript.jsonl";
        // A transcript from an earlier run in the same test would otherwise be taken for this
        // run's.
        fs::remove(out);
        std::ostringstream stdOut, stdErr;
        r.status = app::runScenarioCommand({file, "--out", out.string(), "--content", (dir / "content").string()},
                                           stdOut, stdErr);
        r.out = stdOut.str();
        r.err = stdErr.str();
        r.transcriptWritten = fs::exists(out);
        if (r.transcriptWritten) {
            // Read in binary mode so that the text holds the file's exact bytes, which the
            // comparison of two runs needs.
            std::ifstream in(out, std::ios::binary);
            std::stringstream buffer;
            buffer << in.rdbuf();
            r.transcript = buffer.str();
        }
        return r;
    }

    fs::path dir;
};

// One refused scenario. The label becomes part of the test's name, so it has to be unique and made
// of letters, digits or underscores.
struct BadFile {
    const char* label;
    std::string text;
    std::vector<const char*> mentions;  // what the message must name
};

// Adds the parameter to the ordinary fixture, so the plain tests can go on using
// ScenarioRunnerTest without one.
class BadScenarioTest : public ScenarioRunnerTest, public ::testing::WithParamInterface<BadFile> {};

// Runs once for each BadFile. Status 2 together with no transcript and an empty standard output
// shows that the file was refused before the script produced anything.
TEST_P(BadScenarioTest, RefusedWithStatus2NamingWhereAndWhatAndNoTranscript) {
    const BadFile& bad = GetParam();
    Result r = run(bad.text);
    EXPECT_EQ(r.status, 2);
    for (const char* fragment : bad.mentions) EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
    EXPECT_FALSE(r.transcriptWritten);
    EXPECT_TRUE(r.out.empty());
}

// Steps are counted from 0 in these messages. The frame limit covers a single step, 86400 s at
// 0.0001 s being 864 million frames, and also the sum. Three steps of 6000 s fail at the third, so
// a wait_until counts with its full timeout and a drag with its seconds. At 60 frames a second two
// steps make 720000 frames and three make 1080000.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScenarioTest,
    ::testing::Values(
        BadFile{"NotJson", R"({"steps": [{"wait": 1}, )", {"is not JSON", "line 1"}},
        BadFile{"NotAnObject", R"([{"wait": 1}])", {"expected an object of fields"}},
        BadFile{"UnknownField", R"({"seed": 1, "speed": 2})", {"field \"speed\"", "unknown field"}},
        BadFile{
            "UnknownStepKind", R"({"steps": [{"wait": 1}, {"jump": 2}]})", {"steps[1]", "unknown step kind \"jump\""}},
        BadFile{"StepWithoutKind", R"({"steps": [{"$comment": "nothing"}]})", {"steps[0]", "no step kind"}},
        BadFile{"TwoKindsInOneStep", R"({"steps": [{"wait": 1, "tap": [0.5, 0.5]}]})", {"steps[0]", "two step kinds"}},
        BadFile{"ModifierOfAnotherStep",
                R"({"steps": [{"wait": 1, "timeout": 3}]})",
                {"steps[0] (wait)", "unknown key \"timeout\""}},
        BadFile{"WrongValueType",
                R"({"steps": [{"wait": 0.5}, {"wait": "soon"}]})",
                {"steps[1] (wait)", "expected a number of seconds", "\"soon\""}},
        BadFile{"NegativeWait", R"({"steps": [{"wait": -1}]})", {"steps[0] (wait)", "-1"}},
        BadFile{"PointOffScreen", R"({"steps": [{"press": [0.5, 1.5]}]})", {"steps[0] (press)", "off the screen"}},
        BadFile{"BadClockText", R"({"clock": "23 Dec 2026"})", {"field \"clock\"", "YYYY-MM-DDTHH:MM:SS"}},
        BadFile{"ImpossibleDate", R"({"clock": "2026-02-30T08:00:00"})", {"field \"clock\""}},
        BadFile{"BadClockChange",
                R"({"steps": [{"wait": 1}, {"clock": "+8 hours"}]})",
                {"steps[1] (clock)", "bad clock change \"+8 hours\""}},
        BadFile{"UnknownCondition",
                R"({"steps": [{"wait_until": "done"}]})",
                {"steps[0] (wait_until)", "unknown condition \"done\""}},
        BadFile{"UnknownKeyName", R"({"steps": [{"key": "Pageup"}]})", {"steps[0] (key)", "unknown key \"Pageup\""}},
        BadFile{"ObjectDumpWithoutPath", R"({"steps": [{"dump": "object"}]})", {"steps[0] (dump)", "\"path\""}},
        BadFile{"UnknownExpectKey",
                R"({"steps": [{"expect": {"score": 5}}]})",
                {"steps[0] (expect)", "\"score\"", "run.FIELD"}},
        BadFile{"StoreValueOfNoStoredType",
                R"({"store": {"Sound": true}})",
                {"field \"store\"", "key \"Sound\"", "a number or a text"}},
        BadFile{"UnknownAdsKey", R"({"ads": {"primary": {"app_open": true}}})", {"field \"ads\"", "\"app_open\""}},
        BadFile{"UnknownTheme", R"({"levels": {"Japanese": []}})", {"field \"levels\"", "unknown theme \"Japanese\""}},
        BadFile{"NumberPastADouble", R"({"seed": 1, "frame": 1e999})", {"the file", "number out of range", "1e999"}},
        BadFile{"ClockChangeWithHundredsOfDigits",
                "{\"steps\": [{\"clock\": \"+" + std::string(400, '9') + "s\"}]}",
                {"steps[0] (clock)", "bad clock change"}},
        BadFile{"ClockChangePastTheClockRange",
                R"({"steps": [{"clock": "+4000000d"}]})",
                {"steps[0] (clock)", "bad clock change \"+4000000d\""}},
        BadFile{"OneWaitPastTheFrameLimit",
                R"({"frame": 0.0001, "steps": [{"wait": 86400}]})",
                {"steps[0] (wait)", "more than 1000000 frames"}},
        BadFile{
            "StepsTogetherPastTheFrameLimit",
            R"({"steps": [{"wait": 6000}, {"wait_until": "result", "timeout": 6000}, {"drag": 0.1, "seconds": 6000}]})",
            {"steps[2] (drag)", "more than 1000000 frames"}},
        BadFile{"MissingLayoutFile",
                R"({"levels": {"Default": ["no/such/level.json"]}})",
                {"field \"levels\"", "no/such/level.json", "cannot be read"}}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

// Uses runFile directly, since run() would create the file.
TEST_F(ScenarioRunnerTest, MissingScenarioFileIsRefused) {
    Result r = runFile((dir / "absent.json").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("absent.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    EXPECT_FALSE(r.transcriptWritten);
}

TEST_F(ScenarioRunnerTest, AGameThatCannotLaunchIsTakenDownSafelyWithStatus2) {
    // Each breaks the launch at another stage; the runner had already attached to the world's log.
    struct Case {
        const char* label;
        // Kept as a function so that the damage is done inside the loop, after SetUp has rebuilt
        // the content, and not while the table is being filled.
        std::function<void()> breakContent;
        const char* reason;
    };
    const Case cases[] = {
        {"no services", [&] { fs::remove(dir / "content/resources/Prefabs/Services.json"); }, "Prefabs/Services"},
        {"first scene not JSON", [&] { write("content/scenes/Splash.json", "{ \"objects\": [ "); },
         "scene \"Splash\" cannot be built"},
        {"empty build list", [&] { write("content/build.json", "[]"); }, "lists no scenes"},
    };
    for (const Case& c : cases) {
        // Restores whole content before each case; without it the missing prefab of the first case
        // would also explain the failures of the next two.
        SetUp();
        c.breakContent();
        Result r = run(R"({"steps": [{"wait": 0.1}]})");
        EXPECT_EQ(r.status, 2) << c.label;
        EXPECT_NE(r.err.find("cannot be launched"), std::string::npos) << c.label << ": " << r.err;
        // The general message is the same for all three, so the reason is what proves that the
        // launch broke at the intended stage.
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.label << ": " << r.err;
        EXPECT_FALSE(r.transcriptWritten) << c.label;
    }
}

TEST_F(ScenarioRunnerTest, LayoutWithoutLevelPropertiesIsRefused) {
    // The file is valid JSON with a proper object tree. What it lacks is a LevelProperties
    // component, and a level list cannot use it without one.
    write("levels/plain.json", R"({"objects": [{"name": "Plain", "children": [{"name": "Start"}]}]})");
    Result r = run(R"({"levels": {"Default": ["levels/plain.json"]}})");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no LevelProperties"), std::string::npos) << r.err;
}

// Mixes expectations that hold with some that do not, and puts a dump last to show that the script
// ran to its end.
TEST_F(ScenarioRunnerTest, FailedExpectationsGiveStatus1AndTheScriptGoesOn) {
    // The second level is a Confidance level past the first, so it starts at the configured 2.
    Result r = run(R"json({"start": "gameplay", "store": {"LevelNo": 1},
        "steps": [
          {"wait": 0.1},
          {"expect": {"run.score": 7, "run.can_move": false, "store.Missing": 1, "run.level": "Two"}},
          {"expect": {"run.score": 2.00005, "object:Canvas/MainMenu.active": true,
                      "object:MainMenu/SettingsBtn.Button.onClickCalls": [{"target": {"object": "/GameManager",
                          "component": "GameManager"}, "operation": "SettingsPopup", "argument": true}]}},
          {"wait_until": "panel:CompleteScreen", "timeout": 0.5},
          {"dump": "buttons"}
        ]})json");
    ASSERT_EQ(r.status, 1) << r.err;
    auto failed = r.linesWith("expect_failed");
    // Two come from the first expect, whose can_move and level hold, and one from the wait that
    // ran out. The second expect adds none: its 2.00005 passes for a score of 2, so numbers are
    // compared with a small tolerance.
    ASSERT_EQ(failed.size(), 3u) << r.transcript;
    EXPECT_EQ(failed[0]["expect_failed"], "run.score");
    EXPECT_EQ(failed[0]["expected"], 7);
    EXPECT_EQ(failed[0]["actual"], 2.0);
    EXPECT_EQ(failed[1]["expect_failed"], "store.Missing");
    // A store key that does not exist reads as null, not as 0, so a missing value can be told from
    // a stored zero.
    EXPECT_TRUE(failed[1]["actual"].is_null());
    EXPECT_EQ(failed[2]["expect_failed"], "wait_until:panel:CompleteScreen");
    // The failure is written when the wait gives up: 0.1 s of waiting and then the timeout of 0.5
    // s. The margin of 0.02 s leaves room for whole frames.
    EXPECT_NEAR(failed[2]["t"].get<double>(), 0.1 + 0.5, 0.02);

    auto all = r.lines();
    ASSERT_GE(all.size(), 3u);
    // The buttons dump is the script's own last step. The runner then adds the run and the store
    // by itself, so the final state is in the transcript even after failures.
    EXPECT_EQ(all[all.size() - 3]["dump"], "buttons");
    EXPECT_EQ(all[all.size() - 2]["dump"], "run");
    EXPECT_EQ(all[all.size() - 1]["dump"], "store");
}

TEST_F(ScenarioRunnerTest, FailedExpectationsNameTheObjectField) {
    Result r = run(R"({"start": "gameplay", "steps": [
          {"expect": {"object:Canvas/CompleteScreen.active": true, "object:Nowhere/At/All.active": false,
                      "object:GameManager.GameManager.score": 5}}]})");
    ASSERT_EQ(r.status, 1) << r.err;
    auto failed = r.linesWith("expect_failed");
    // The score of 5 on the first level holds and writes nothing, so just the two "active" checks
    // remain.
    ASSERT_EQ(failed.size(), 2u) << r.transcript;
    EXPECT_EQ(failed[0]["expect_failed"], "object:Canvas/CompleteScreen.active");
    EXPECT_EQ(failed[0]["actual"], false);
    EXPECT_EQ(failed[1]["expect_failed"], "object:Nowhere/At/All.active");
    // An object that cannot be found gives null, which does not equal false. Expecting "active":
    // false therefore fails for a mistyped path instead of passing by accident.
    EXPECT_TRUE(failed[1]["actual"].is_null());
}

// Each step here asks for something that cannot be done: a release with nothing pressed, a click
// on a call no shown button makes, a hidden button and an object that does not exist.
TEST_F(ScenarioRunnerTest, RefusedInteractionsSayWhyAndLeaveTheStatusAlone) {
    Result r = run(R"({"start": "gameplay", "steps": [
          {"wait": 0.1},
          {"release": true},
          {"click": "GameManager.Revive"},
          {"button": "CompleteScreen/NextBtn"},
          {"button": "Canvas/NoSuchButton"}]})");
    // A refused interaction is a line in the transcript and not a failed expectation, so the
    // status stays 0. A script that depends on a click has to follow it with an expect.
    ASSERT_EQ(r.status, 0) << r.err;
    auto release = r.linesWith("release_failed");
    ASSERT_EQ(release.size(), 1u);
    auto click = r.linesWith("click_failed");
    ASSERT_EQ(click.size(), 1u);
    EXPECT_EQ(click[0]["click_failed"], "GameManager.Revive");
    EXPECT_NE(click[0]["reason"].get<std::string>().find("no shown button"), std::string::npos);
    auto button = r.linesWith("button_failed");
    ASSERT_EQ(button.size(), 2u);
    // The button exists, but the screen above it is inactive. That reason is kept apart from the
    // one for a path that names nothing.
    EXPECT_NE(button[0]["reason"].get<std::string>().find("hidden"), std::string::npos) << button[0].dump();
    EXPECT_NE(button[1]["reason"].get<std::string>().find("no object"), std::string::npos) << button[1].dump();
}

// Presses, drags, keys, clicks, a clock change and a relaunch: every source of variation.
const char* kBusySession = R"({
  "seed": 9, "clock": "2026-12-23T08:00:00",
  "store": {"Count": 3, "Ratio": 0.25, "Name": "Bride", "PrivacyPolicy": 1},
  "start": "splash",
  "steps": [
    {"wait_until": "scene:GamePlay", "timeout": 10},
    {"press": [0.5, 0.4]}, {"drag": 0.2, "seconds": 0.25}, {"release": true},
    {"wait_until": "running", "timeout": 2},
    {"key": "PageUp"}, {"wait_until": "panel:CompleteScreen", "timeout": 2},
    {"click": "GameManager.Next"}, {"wait": 0.2},
    {"clock": "+8h"}, {"low_memory": true}, {"foreground": true},
    {"relaunch": true}, {"wait_until": "scene:GamePlay", "timeout": 10}, {"wait": 0.3},
    {"dump": "platform"}, {"dump": "object", "path": "Levels/Two"}
  ]})";

// The scenario gives its own seed, clock and store and no data directory, so the second run has
// nothing to inherit from the first.
TEST_F(ScenarioRunnerTest, TheSameFileTwiceGivesTheSameBytes) {
    Result first = run(kBusySession);
    Result second = run(kBusySession);
    ASSERT_EQ(first.status, 0) << first.err;
    // Compares the raw text and not the parsed lines, so a change in key order or number format
    // counts as a difference too.
    EXPECT_EQ(first.transcript, second.transcript);
    // Two empty transcripts would also be equal; this makes sure that the session was recorded.
    EXPECT_GT(first.lines().size(), 10u);
}

TEST_F(ScenarioRunnerTest, ASessionReportsItsEventsInTimeOrder) {
    Result r = run(kBusySession);
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = r.lines();
    double last = 0;
    for (auto& l : lines) {
        // Stops at a line without a time, since the next check reads it.
        ASSERT_TRUE(l.contains("t")) << l.dump();
        // Equal times are allowed, as several things can happen in one frame. Neither the clock
        // change of eight hours nor the relaunch may set this time back.
        EXPECT_GE(l["t"].get<double>(), last) << l.dump();
        last = l["t"].get<double>();
    }
    std::vector<std::string> scenes;
    int starts = 0, relaunches = 0;
    for (auto& l : lines) {
        // Lines without an "event" key, such as dumps, give the empty default here and match none
        // of the three tests.
        if (l.value("event", "") == "scene") scenes.push_back(l["name"]);
        if (l.value("event", "") == "relaunch") ++relaunches;
        // The parameters are stored as a text within the JSON, so they are searched as a string.
        if (l.value("event", "") == "analytics" && l["params"].get<std::string>().find("Start") != std::string::npos)
            ++starts;
    }
    // Splash, GamePlay, GamePlay after Next, then the relaunch starts at the splash again.
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "GamePlay", "GamePlay", "Splash", "GamePlay"}));
    // The level is started once, by the press and drag. The scenes loaded after Next and after the
    // relaunch are not played.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(relaunches, 1);

    auto platform = r.linesWith("dump");
    // The script asks for two dumps, platform and object, and the runner adds run and store at the
    // end. The platform dump is the first of them.
    ASSERT_GE(platform.size(), 4u);
    // Eight hours moved by hand plus the game time so far (well under a minute).
    std::string clock = platform[0]["data"]["clock"];
    // The clock starts at 08:00:00 and is moved by 8 h, and the relaunch must not undo that.
    // Comparing 16 characters stops at the minutes, so the few seconds played do not matter.
    EXPECT_EQ(clock.substr(0, 16), "2026-12-23 16:00") << clock;

    // The store is the last thing dumped. Each entry gives its type beside its value, so a whole
    // number that came back as a float would be noticed.
    OrderedJson store = lines.back()["data"];
    EXPECT_EQ(store["Count"], (OrderedJson{{"type", "int"}, {"value", 3}}));
    EXPECT_EQ(store["Ratio"], (OrderedJson{{"type", "float"}, {"value", 0.25}}));
    EXPECT_EQ(store["Name"], (OrderedJson{{"type", "string"}, {"value", "Bride"}}));
    // PageUp brought up the complete screen once, and that one completion moved LevelNo from
    // nothing to 1.
    EXPECT_EQ(store["LevelNo"]["value"], 1);
}

// Completes a level in one run and looks for the progress in another that names the same
// directory.
TEST_F(ScenarioRunnerTest, AGivenDataDirKeepsTheStoreForTheNextRun) {
    std::string data = (dir / "data").string();
    Result first = run(R"({"start": "gameplay", "data_dir": ")" + data + R"(",
        "steps": [{"wait": 0.1}, {"key": "PageUp"}, {"wait": 0.1}]})");
    ASSERT_EQ(first.status, 0) << first.err;
    // This scenario has no "store", so LevelNo can come just from what the first run saved. The
    // number counts from 0, hence 1 stands for the second level, Two.
    Result second = run(R"({"start": "gameplay", "data_dir": ")" + data + R"(",
        "steps": [{"wait": 0.1}, {"expect": {"store.LevelNo": 1, "run.level": "Two"}}]})");
    EXPECT_EQ(second.status, 0) << second.transcript;
}

TEST_F(ScenarioRunnerTest, ADataDirInUseByAnotherGameIsRefused) {
    std::string error;
    // The test takes the lock itself and so plays the part of the other game. It has to hold the
    // lock throughout the run below.
    auto held = engine::DataDirLock::acquire((dir / "data").string(), error);
    ASSERT_TRUE(held) << error;
    // The starting store would have to be written into the directory, which is what makes the
    // check for a database file below meaningful.
    Result r = run(R"({"data_dir": ")" + (dir / "data").string() + R"(", "store": {"Coins": 3}})");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("field \"data_dir\": the data directory"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("in use by another game"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "store.sqlite3")) << "nothing was written into it";
    // With the lock released the same directory is accepted, so the refusal came from the lock and
    // not from the directory itself.
    held.reset();
    EXPECT_EQ(run(R"({"data_dir": ")" + (dir / "data").string() + R"("})").status, 0);
}

TEST_F(ScenarioRunnerTest, ARestoredStoreIsToldToThePlayerOnceAsAToast) {
    const std::string data = (dir / "data").string();
    // The first run creates the database with Coins 3, which gives the test a real file to use as
    // the backup.
    ASSERT_EQ(run(R"({"data_dir": ")" + data + R"(", "store": {"Coins": 3}})").status, 0);
    // The copy has to be made before the original is overwritten, because it is the one place the
    // 3 survives.
    fs::copy_file(dir / "data/store.sqlite3", dir / "data/store.sqlite3.backup");
    // The main file still exists but can no longer be opened as a database, so the value expected
    // in the next run has to come from the backup.
    std::ofstream(dir / "data/store.sqlite3", std::ios::binary | std::ios::trunc) << "not a database at all";
    Result r = run(R"({"data_dir": ")" + data + R"(", "steps": [{"wait": 0.1}, {"expect": {"store.Coins": 3}}]})");
    EXPECT_EQ(r.status, 0) << r.transcript;
    auto toasts = r.linesWith("event");
    int told = 0;
    for (auto& line : toasts)
        if (line["event"] == "toast" && line["text"].get<std::string>().find("restored") != std::string::npos) ++told;
    // Exactly one: none would leave the player unaware of the restore, and two would repeat the
    // message.
    EXPECT_EQ(told, 1) << r.transcript;
}

TEST_F(ScenarioRunnerTest, LevelListsComeFromLayoutFiles) {
    // The layout's root is inactive, like the levels in the scene, so the Gate can be shown only
    // if the runner's level is picked and switched on.
    write("levels/fat.json", R"({"objects": [{"name": "Tiny Fat", "active": false,
        "components": [{"$type": "LevelProperties", "LevelType": "Fat", "haveSquad": false,
                        "StartPosition": {"object": "Tiny Fat/Start"}}],
        "children": [{"name": "Start", "position": [0, 0, 4]}, {"name": "Track", "children": [{"name": "Gate"}]}]}]})");
    // The same file is listed twice to make a list of two, and LevelNo 1 picks the second entry.
    // The scene's own level One must stay inactive, which shows that the given list takes the
    // place of the one in the content.
    Result r = run(R"({"start": "gameplay", "store": {"LevelNo": 1},
        "levels": {"Default": ["levels/fat.json", "levels/fat.json"]},
        "steps": [{"wait": 0.1},
                  {"expect": {"run.level": "Tiny Fat", "run.level_type": "Fat", "run.score": 5,
                              "object:Levels/One.active": false, "object:Tiny Fat/Track/Gate.shown": true}}]})");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(ScenarioRunnerTest, WithoutOutTheTranscriptGoesToStandardOutput) {
    fs::path file = write("plain.json", R"({"start": "gameplay", "steps": [{"wait": 0.05}]})");
    std::ostringstream out, err;
    // Calls the command directly because runFile always passes --out.
    int status = app::runScenarioCommand({file.string(), "--content", (dir / "content").string()}, out, err);
    ASSERT_EQ(status, 0) << err.str();
    std::istringstream lines(out.str());
    std::string line, lastButOne, last;
    // Shifts the last two lines along while reading, so after the loop they are the final two
    // whatever the number of lines before them.
    while (std::getline(lines, line)) {
        lastButOne = last;
        last = line;
    }
    // The run comes before the store, as in a transcript written to a file. Both must parse as
    // JSON, so standard output holds no other text at its end.
    EXPECT_EQ(OrderedJson::parse(lastButOne)["dump"], "run");
    EXPECT_EQ(OrderedJson::parse(last)["dump"], "store");
}

}  // namespace
