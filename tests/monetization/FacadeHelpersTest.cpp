// The facade's helpers: remote settings and their stored JSON form, the reward dispatcher that
// keeps a failing reward from stopping play, the interval gate, custom events, and the
// file-backed analytics and remote configuration services.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/Device.h"
#include "engine/FileServices.h"
#include "engine/Services.h"
#include "engine/StaticReset.h"
#include "monetization/AdsIntervalManager.h"
#include "monetization/AdsManager.h"
#include "monetization/AdsRemoteSettings.h"
#include "monetization/AnalyticsManager.h"
#include "monetization/SafeCallback.h"
#include "tests/support/SessionTest.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Each row feeds one text to FromJson and checks both the values and the error. Fields are judged
// one by one: in the 12.5 row the delay falls back to 20 and is named in the error, while
// ShowInternetPopup in the same record is still read as false.
TEST(AdsRemoteSettings, ReadsItsJsonAndKeepsDefaultsForWhatIsMissingOrWrong) {
    struct Case {
        const char* text;
        bool popup;
        bool optimize;
        int delay;
        const char* errorFragment;  // null: no error
    };
    // The defaults are true, true and 20. Zero is the lowest delay accepted and -4 is refused, a
    // quoted "30" is not converted to a number, and an unknown key is passed over without an
    // error. Text that does not hold an object, the empty text included, gives the defaults
    // together with an error.
    const Case cases[] = {
        {R"({"ShowInternetPopup":false,"OptimizeOnLowMemory":false,"NextInterstitialDelay":5})", false, false, 5,
         nullptr},
        {R"({"NextInterstitialDelay":0})", true, true, 0, nullptr},
        {"{}", true, true, 20, nullptr},
        {R"({"Unknown":1})", true, true, 20, nullptr},
        {R"({"NextInterstitialDelay":"30"})", true, true, 20, "NextInterstitialDelay"},
        {R"({"NextInterstitialDelay":12.5,"ShowInternetPopup":false})", false, true, 20, "NextInterstitialDelay"},
        {R"({"NextInterstitialDelay":-4})", true, true, 20, "NextInterstitialDelay"},
        {R"({"ShowInternetPopup":1})", true, true, 20, "ShowInternetPopup"},
        {"not json", true, true, 20, "not a JSON object"},
        {"[1,2]", true, true, 20, "not a JSON object"},
        {"", true, true, 20, "not a JSON object"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from one row cannot reach the next, where an
        // empty error may be expected.
        std::string error;
        AdsRemoteSettings s = AdsRemoteSettings::FromJson(c.text, &error);
        EXPECT_EQ(s.ShowInternetPopup, c.popup) << c.text;
        EXPECT_EQ(s.OptimizeOnLowMemory, c.optimize) << c.text;
        EXPECT_EQ(s.NextInterstitialDelay, c.delay) << c.text;
        // Only a fragment is looked for, so the wording of the message may change as long as it
        // still names the field or the cause.
        if (c.errorFragment)
            EXPECT_NE(error.find(c.errorFragment), std::string::npos) << c.text << ": " << error;
        else
            EXPECT_EQ(error, "") << c.text;
    }

    AdsRemoteSettings changed;
    changed.ShowMaxOnCheapDevices = true;
    changed.NextInterstitialDelay = 45;
    // The exact text matters: key order and the lack of spaces are fixed here, and the FacadeWorld
    // tests compare stored and logged text with ToJson() character by character.
    EXPECT_EQ(changed.ToJson(), R"({"ShowInternetPopup":true,"ShowMaxOn2GBDevices":true,"ShowMaxOnCheapDevices":true,)"
                                R"("OptimizeOnLowMemory":true,"NextInterstitialDelay":45})");
    // Reads the written text back without an error pointer, which callers may leave out. 45
    // differs from the default 20, so getting it back proves that it was read and not merely
    // defaulted.
    AdsRemoteSettings back = AdsRemoteSettings::FromJson(changed.ToJson());
    EXPECT_TRUE(back.ShowMaxOnCheapDevices);
    EXPECT_EQ(back.NextInterstitialDelay, 45);
}

// Gives each test its own running session, plus two readers for what the facade leaves behind:
// platform events, which are used up by reading, and log lines, which are not.
class FacadeWorld : public SessionTest {
protected:
    void SetUp() override { startSession(1); }
    void TearDown() override { endSession(); }
    // Empties the whole event log and returns only the events of the asked kind, in order. Events
    // of other kinds are dropped with it, so a test that needs two kinds from the same stretch
    // cannot call this twice.
    std::vector<PlatformEvent> take(const std::string& kind) {
        std::vector<PlatformEvent> out;
        for (auto& e : world->system<Platform>().events().take())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    // Leaves the log as it is, so counts add up over a test: a second error is found at index 1,
    // after the first.
    std::vector<std::string> logLines(LogLevel level) {
        std::vector<std::string> out;
        for (auto& l : world->log().lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
};

TEST_F(FacadeWorld, RemoteSettingsComeFromTheStoreThenFromAFetch) {
    // First read of an install: the defaults, written back under RemoteValues.
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 20);
    // The write is a side effect of the first RemoteSettings() call, so the store has to be looked
    // at after it.
    EXPECT_EQ(world->store().getString("RemoteValues"), AdsRemoteSettings().ToJson());
    EXPECT_EQ(logLines(LogLevel::Debug),
              (std::vector<std::string>{"Local RemoteValues : " + AdsRemoteSettings().ToJson()}));

    // The next start uses the stored text as it is, before any fetch.
    StaticReset::resetAll();
    // Holds two of the five keys, with the delay first, while ToJson() writes all five beginning
    // with ShowInternetPopup. Any rewrite of the stored text would therefore show in the
    // comparison below.
    const std::string stored = R"({"NextInterstitialDelay":7,"ShowInternetPopup":false})";
    world->store().setString("RemoteValues", stored);
    // Goes back to the store only because the statics were reset above; otherwise the settings
    // held since the first read would be returned.
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 7);
    EXPECT_FALSE(AdsManager::RemoteSettings().ShowInternetPopup);
    EXPECT_EQ(world->store().getString("RemoteValues"), stored) << "not rewritten";
    // The Debug line of the first start is still in the log, so only the last one belongs to this
    // start.
    EXPECT_EQ(logLines(LogLevel::Debug).back(), "Local RemoteValues : " + stored);

    auto* ads = world->createObject("Ads")->addComponent<AdsManager>();
    auto* gate = world->createObject("Gate")->addComponent<AdsIntervalManager>();
    // The gate picks up its delay during this step, so AdsDelay cannot be checked before it.
    world->step(0.1f);
    EXPECT_FLOAT_EQ(gate->AdsDelay, 7);

    // A fetch replaces the settings and stores them; a value read earlier stays.
    FakeRemoteConfig& remote = world->system<Services>().useFakeRemoteConfig();
    // The fake must be ready and hold its record before Initialize_AdNetworks, because the new
    // settings are expected as soon as that call returns, with no step between.
    remote.isReady = true;
    // Leaves ShowInternetPopup out on purpose. The stored settings had it false, so finding true
    // afterwards means that the missing field took its default and was not merged with the old
    // value.
    remote.values["AdsSettings"] = R"({"NextInterstitialDelay":40})";
    ads->Initialize_AdNetworks();
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 40);
    EXPECT_TRUE(AdsManager::RemoteSettings().ShowInternetPopup) << "a fetched record replaces the whole settings";
    // Unlike the local path, which keeps the stored text untouched, a fetch stores the full
    // five-key form and not the short record that arrived.
    EXPECT_EQ(world->store().getString("RemoteValues"), AdsManager::RemoteSettings().ToJson());
    EXPECT_EQ(logLines(LogLevel::Debug).back(), "Cloud RemoteValues : " + AdsManager::RemoteSettings().ToJson());
    // No step has run since the fetch, so this shows that the fetch itself does not push 40 into a
    // running gate: the gate holds its own copy of the delay.
    EXPECT_FLOAT_EQ(gate->AdsDelay, 7);
}

TEST_F(FacadeWorld, BrokenStoredOrFetchedSettingsAreReportedAndNeverFailTheGame) {
    // The text breaks off after the colon, so it cannot be parsed. The read must still give the
    // default 20 and log one error that names the store key.
    world->store().setString("RemoteValues", "{\"NextInterstitialDelay\":");
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 20);
    auto errors = logLines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"RemoteValues\""), std::string::npos) << errors[0];

    // RemoteSettings() hands out the shared settings themselves, so this assignment changes them
    // for later callers. 9 is neither the default nor a value in either record, which makes it a
    // sure sign that the settings were left alone.
    AdsManager::RemoteSettings().NextInterstitialDelay = 9;
    auto* ads = world->createObject("Ads")->addComponent<AdsManager>();
    FakeRemoteConfig& remote = world->system<Services>().useFakeRemoteConfig();
    remote.isReady = true;
    // Valid JSON with the wrong type for the delay. FromJson by itself would answer with the
    // default 20, so keeping 9 means the caller looks at the error before it replaces the
    // settings.
    remote.values["AdsSettings"] = R"({"NextInterstitialDelay":true})";
    ads->Initialize_AdNetworks();
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 9) << "a broken cloud record keeps what worked";
    errors = logLines(LogLevel::Error);
    // The error about the stored text is still counted, so the fetch added exactly one and it
    // stands at index 1.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("AdsSettings"), std::string::npos) << errors[1];
}

// Runs the callback that works after the ones that throw, so it also proves that an earlier
// failure does not block later calls.
TEST_F(FacadeWorld, SafeCallbackReportsAFailureWithTheDispatcherMessageAndGoesOn) {
    world->createObject("Ads")->addComponent<AdsManager>();
    world->replaceActiveScene("GamePlay", 1);
    // The report quotes this static and the active scene's name, so both are set before anything
    // throws.
    AnalyticsManager::PlacementName = "Revive : Again";
    SafeCallback::Execute(nullptr);
    // For a standard exception the report carries its what() text as the message and its type name
    // as the trace. The thrown int below has neither, so its message becomes "unknown failure".
    SafeCallback::Execute([] { throw std::runtime_error("no revive left"); });
    SafeCallback::Execute([] { throw 7; });
    int ran = 0;
    SafeCallback::Execute([&] { ++ran; });
    EXPECT_EQ(ran, 1);

    auto logs = take("analytics_log");
    // Four calls but two reports: the null callback and the one that succeeds send nothing.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].fields["text"],
              "Dispatcher : Message = no revive left, Scene = GamePlay, AdPlacement = Revive : Again.\n");
    EXPECT_EQ(logs[0].fields["level"], "exception");
    EXPECT_EQ(logs[0].fields["trace"], "std::runtime_error");
    EXPECT_EQ(logs[1].fields["text"],
              "Dispatcher : Message = unknown failure, Scene = GamePlay, AdPlacement = Revive : Again.\n");

    // Set in the middle of the session and obeyed by the very next Execute, so no restart is
    // needed to change where reports go.
    world->store().setInt("UseLogs", 1);
    SafeCallback::Execute([] { throw std::logic_error("bad grant"); });
    EXPECT_TRUE(take("analytics_log").empty()) << "with UseLogs it goes to the error log instead";
    auto errors = logLines(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a prefix test: the error
    // line may carry more after the message.
    EXPECT_EQ(errors[0].rfind("Dispatcher : Message = bad grant, Scene = GamePlay, AdPlacement = Revive : Again.\n", 0),
              0u)
        << errors[0];
}

// Counts time in steps of 0.25 s, which a float holds exactly. The sums come out as precisely 20,
// so the boundary between "equal to" and "more than" the delay can be tested without rounding.
TEST_F(FacadeWorld, IntervalGateOpensStrictlyAfterTheDelayAndClosesOnDisable) {
    world->createObject("Ads")->addComponent<AdsManager>()->Initialize_AdNetworks();
    auto* gate = world->createObject("Gate")->addComponent<AdsIntervalManager>();
    AdsIntervalManager::CanShow = true;  // left over from an earlier scene
    world->step(0.25f);
    EXPECT_FALSE(AdsIntervalManager::CanShow) << "each scene load begins with a closed gate";
    EXPECT_FLOAT_EQ(gate->AdsDelay, 20);
    // With the step above this makes 80 steps, and 80 x 0.25 = 20. The gate needs more than the
    // delay, so it is still closed; the 81st step passes 20, opens it and sets the timer back to
    // 0.
    for (int i = 0; i < 79; ++i) world->step(0.25f);
    EXPECT_FLOAT_EQ(gate->timer, 20);
    EXPECT_FALSE(AdsIntervalManager::CanShow) << "20 s is not more than 20 s";
    world->step(0.25f);
    EXPECT_TRUE(AdsIntervalManager::CanShow);
    EXPECT_FLOAT_EQ(gate->timer, 0);

    AdsIntervalManager::ShowInterstitial("Gameplay_FinishLine");
    EXPECT_FALSE(AdsIntervalManager::CanShow);
    EXPECT_EQ(take("interstitial").size(), 1u);
    // The timer went to 0 when the gate opened, so 12 steps bring it to 3.
    for (int i = 0; i < 12; ++i) world->step(0.25f);
    gate->setEnabled(false);
    EXPECT_FALSE(AdsIntervalManager::CanShow);
    EXPECT_FLOAT_EQ(gate->timer, 3) << "the timer keeps its value while disabled";
    // A step while disabled must add nothing, so the timer stays at 3 and does not reach 3.25.
    world->step(0.25f);
    EXPECT_FLOAT_EQ(gate->timer, 3);
}

// The last item of the list is the value and each item before it becomes a key around it, so
// "Progression", "Level_3", "Fail" nest two levels deep. A single item has no key and is sent as a
// plain JSON string.
TEST_F(FacadeWorld, CustomEventsNestTheirDataAndSendNothingForNoData) {
    AnalyticsManager::ReportCustomEvent(AnalyticsType::GameData, {});
    AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras, {"Solo"});
    AnalyticsManager::ReportCustomEvent(AnalyticsType::GameData, {"Progression", "Level_3", "Fail"});
    auto events = take("analytics");
    // Three reports but two events, as the empty list is dropped before anything is sent.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].fields["name"], "Extras");
    // The quotes belong to the value: params is JSON text even when it holds a single word.
    EXPECT_EQ(events[0].fields["params"], "\"Solo\"");
    EXPECT_EQ(events[1].fields["name"], "GameData");
    EXPECT_EQ(events[1].fields["params"], R"({"Progression":{"Level_3":"Fail"}})");
}

// Owns a directory on disk for the length of a scope and deletes it with its contents at the end.
class TempDir {
public:
    TempDir() {
        // The running test's name keeps tests from sharing a directory. It also means that this
        // can be constructed only while a test runs, and that two alive at once in the same test
        // would use the same path.
        path = fs::temp_directory_path() /
               ("aisle-ads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left. The analytics file is appended to, so old
        // lines would spoil the line counts.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Parses each line by itself, so a report spread over several lines would not be read. A file that
// cannot be opened gives an empty list, which the callers notice through the size.
std::vector<Json> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

TEST(FileServices, AnalyticsAppendsEveryReportAsAJsonLineAndPassesItOn) {
    TempDir dir;
    Log log;
    PlatformEventLog events;
    // The clock lambda below captures this by reference, so assigning to it moves the time stamped
    // on later reports: the event gets 1.5, the error 2.0.
    double t = 1.5;
    {
        // The block ends this writer's life before the next one opens the same directory, as two
        // runs of the game would.
        FileAnalytics a(
            dir.path.string(), log, [&] { return t; }, std::make_unique<RecordingAnalytics>(events));
        a.reportEvent("GameData", R"({"Progression":{"Level_1":"Start"}})");
        t = 2;
        a.reportError("RewardObj is null");
        a.log("a line");
        a.logException("Dispatcher : Message = x", "std::runtime_error");
        a.setCustomDimension(1, "8GB");
    }
    {
        // Has no further service to pass reports to, so its event reaches the file but not the
        // recorder: six lines, five recorded events.
        FileAnalytics again(dir.path.string(), log, [] { return 0.0; });
        again.reportEvent("Extras", "\"Solo\"");
    }
    auto lines = readLines(dir.path / FileAnalytics::kFileName);
    ASSERT_EQ(lines.size(), 6u) << "a second run appends";
    // params is stored as a string that contains JSON, with its quotes escaped, and not as a
    // nested object.
    EXPECT_EQ(lines[0], Json::parse(R"({"t":1.5,"kind":"event","name":"GameData",
                                        "params":"{\"Progression\":{\"Level_1\":\"Start\"}}"})"));
    EXPECT_EQ(lines[1]["kind"], "error");
    EXPECT_EQ(lines[1]["t"], 2.0);
    EXPECT_EQ(lines[3]["trace"], "std::runtime_error");
    EXPECT_EQ(lines[4], Json::parse(R"({"t":2.0,"kind":"dimension","index":1,"value":"8GB"})"));
    EXPECT_EQ(events.events().size(), 5u);
    EXPECT_TRUE(log.lines().empty());

    Log failing;
    // The path runs through the analytics file itself. A regular file cannot contain a directory,
    // so the append must fail, and the report ends in one log line instead of an exception.
    FileAnalytics nowhere((dir.path / FileAnalytics::kFileName / "sub").string(), failing, nullptr);
    nowhere.reportEvent("GameData", "x");
    ASSERT_EQ(failing.lines().size(), 1u);
    EXPECT_NE(failing.lines()[0].text.find("cannot append"), std::string::npos);
}

TEST(FileServices, RemoteConfigIsReadyOnlyWithAReadableObjectOfValues) {
    struct Case {
        const char* what;
        const char* content;  // null: no file
        bool ready;
        const char* diffLevel;
        bool error;
    };
    // A missing file is an ordinary state: not ready, but nothing logged. A file that is there but
    // cannot be used is logged as well. The number 101 comes back as the text "101".
    const Case cases[] = {
        {"missing", nullptr, false, "fallback", false},
        {"texts", R"({"DiffLevel":"1010","AdsSettings":"{\"NextInterstitialDelay\":5}"})", true, "1010", false},
        {"numbers kept as text", R"({"DiffLevel":101})", true, "101", false},
        {"malformed", R"({"DiffLevel":)", false, "fallback", true},
        {"not an object", R"(["DiffLevel"])", false, "fallback", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the fetch reads it.
        if (c.content) std::ofstream(dir.path / FileRemoteConfig::kFileName) << c.content;
        Log log;
        FileRemoteConfig remote(dir.path.string(), log);
        EXPECT_FALSE(remote.ready()) << c.what << ": nothing before a fetch";
        // Two flags, so that an answer of false can be told from no answer at all.
        bool heard = false, ok = false;
        // The answer is expected before fetch returns, so the captured locals are checked straight
        // after it.
        remote.fetch([&](bool result) {
            heard = true;
            ok = result;
        });
        EXPECT_TRUE(heard) << c.what;
        EXPECT_EQ(ok, c.ready) << c.what;
        EXPECT_EQ(remote.ready(), c.ready) << c.what;
        EXPECT_EQ(remote.getString("DiffLevel", "fallback"), c.diffLevel) << c.what;
        EXPECT_EQ(!log.lines().empty(), c.error) << c.what;
        if (c.error) {
            EXPECT_NE(log.lines()[0].text.find(FileRemoteConfig::kFileName), std::string::npos);
        }
    }
}

}  // namespace
