// The scenario runner: every source of variation (seed, frame time, clock, device, store) comes
// from the checked scenario, so the same file always gives the same transcript.
#include "app/ScenarioRunner.h"

#include <functional>
#include <stdexcept>

#include "app/ScenarioMatcher.h"
#include "engine/Ads.h"
#include "engine/Animator.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Operations.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/LevelProperties.h"
#include "monetization/AdsManager.h"
#include "session/Game.h"
#include "shared/GameData.h"
#include "shared/LaunchFlags.h"

using namespace engine;

namespace app {

namespace {

// Whatever the level lists were, the hook is gone once the run ends.
struct LevelOverrideGuard {
    // Sets a static hook on GameManager that the whole process shares, so only one guard may be
    // alive at a time; a second would replace the first one's function.
    explicit LevelOverrideGuard(std::function<void(GameManager&)> fn) {
        GameManager::LevelListOverride = std::move(fn);
    }
    // Runs on each way out of run(), a failed launch or an exception included. The function
    // captures the session, so it must not stay installed after it.
    ~LevelOverrideGuard() { GameManager::LevelListOverride = nullptr; }
    // A copy would clear the hook in its own destructor while the first guard still counts on it.
    LevelOverrideGuard(const LevelOverrideGuard&) = delete;
    LevelOverrideGuard& operator=(const LevelOverrideGuard&) = delete;
};

}  // namespace

// Holds what must outlive a single game. The scenario with the changes its steps made, the wall
// clock, the time offset and the status carry over a relaunch, while the game and its world are
// built anew.
class ScenarioRunner::Session {
public:
    // Members are initialised in the order they are declared, so `sc` already holds the scenario
    // when `clock` reads its start time; the parameter has been moved from by then.
    Session(Scenario scenario, std::string contentRoot, std::string dataDir, Transcript& transcript,
            StoreOpening opened)
        : sc(std::move(scenario)),
          contentRoot(std::move(contentRoot)),
          dataDir(std::move(dataDir)),
          transcript(transcript),
          clock(sc.clock),
          opened(std::move(opened)) {}

    // 0 or 1; nullopt with `error` set when the game could not be launched.
    std::optional<int> run(std::string& error) {
        // Installed before the first launch and held until the run returns, so the hook is also in
        // place for each relaunch.
        LevelOverrideGuard guard([this](GameManager& gm) { replaceLevels(gm); });
        if (!launch(error)) return std::nullopt;
        // Many steps run no frame, so the flush after each one writes what the step caused before
        // the next step adds lines of its own. A failed expectation does not end the loop; only a
        // relaunch that cannot start the game does.
        for (const Step& step : sc.steps) {
            if (!runStep(step, error)) return std::nullopt;
            flush();
        }
        // Written on each run that reaches the end of its steps, whether or not the scenario asked
        // for dumps, and before the world is taken down, because both read from it.
        transcript.write(now(), {{"dump", "run"}, {"data", dumpRun(world())}});
        transcript.write(now(), {{"dump", "store"}, {"data", dumpStore(world().store())}});
        // Whatever the world says while it is taken down comes after the closing dumps; it is dropped.
        events.detach();
        game.reset();
        return status;
    }

private:
    // Needs a running game. Between quit() and the end of launch() there is none, and this must
    // not be called.
    World& world() { return game->world(); }
    // Transcript time goes on across relaunches: the offset holds the seconds of the games already
    // ended. If the first game ends at 12.5 and the next has run for 2 seconds, this gives 14.5;
    // with no game it gives the offset alone.
    double now() const { return offset + (game ? game->world().time().unscaledTime() : 0.0); }
    void flush() { events.flush(now(), transcript); }
    // The flush comes after the step, so events of a frame carry the time the world has reached
    // once that frame is done.
    void frame() {
        game->step(static_cast<float>(sc.frame));
        flush();
    }
    // Scenario points are fractions of the screen, so (0.5, 0.25) on a 1080 by 1920 screen is
    // (540, 480). The size comes from the running UI, not from `sc`, since a device step changes
    // `sc` before the game has the new screen.
    Vec2 screenPoint(Vec2 fraction) {
        Vec2 screen = world().system<UISystem>().screenSize();
        return {fraction.x * screen.x, fraction.y * screen.y};
    }
    // Notes a step that could not be carried out. It leaves `status` alone, so the run goes on and
    // can still return 0; only failed expectations and timed-out waits make it 1.
    void failedLine(const std::string& kind, const OrderedJson& what, const std::string& reason) {
        transcript.write(now(), {{kind + "_failed", what}, {"reason", reason}});
    }

    // Serves the first launch and each relaunch. The options are filled from `sc` every time, so
    // changes made by earlier device and ads steps reach the next game, and the data directory
    // stays the same.
    bool launch(std::string& error) {
        GameOptions options;
        options.contentRoot = contentRoot;
        options.dataDir = dataDir;
        options.seed = sc.seed;
        options.startScene = sc.startInGameplay ? "GamePlay" : "";
        options.screenWidth = sc.device.screenWidth;
        options.screenHeight = sc.device.screenHeight;
        // The collector is attached to the log first, so that lines written further down, such as
        // those from opening the store, are gathered for the transcript.
        options.prepare = [this](World& w) {
            events.attachLog(w);
            auto& platform = w.system<Platform>();
            if (FakeDevice* d = platform.fakeDevice()) d->profile = sc.device.profile;
            if (sc.device.safeArea) {
                // The UI and the renderer each hold a safe area of their own, so both are given
                // the same rectangle. With none in the scenario neither is touched.
                w.system<UISystem>().setSafeArea(*sc.device.safeArea);
                w.system<RenderSystem>().screen().setSafeArea(*sc.device.safeArea);
            }
            // Uses the session's clock and not `sc.clock`: after a relaunch the time must go on
            // from where quit() left it, not jump back to the scenario's start.
            if (FakeWallClock* c = platform.fakeWallClock()) c->set(clock);
            FakeRemoteConfig& r = w.system<Services>().useFakeRemoteConfig();
            r.isReady = sc.remote.ready;
            r.values = sc.remote.values;
            stockAds(w);
            for (const LogLine& line : opened.lines) w.log().write(line.level, line.text);
            for (const std::string& text : opened.notices) platform.showToast(text, true);
            // Emptied once said, so that a relaunch does not repeat the lines and notices.
            opened = {};
            w.system<AnimatorSystem>().recordEvents = sc.animEvents;
            // ... and whose splash finished its start-up before the gameplay scene was built.
            if (sc.startInGameplay) LaunchFlags::PetScenerio = true;
        };
        options.release = [this](World&) { events.detach(); };
        // A press held when the old game ended is not known to the new one's input, so a release
        // step after a relaunch needs a new press first.
        pressed = false;
        game = Game::create(options, error);
        if (!game) return false;  // the collector let go in `release`, before the world went
        // Done only now because it reads the active scene, which exists once the game is created.
        // Scene loads during creation are not heard one by one; the scene active at this point is
        // reported instead.
        events.attachScenes(world());
        // Starting in the gameplay scene stands for a launch whose splash already started the ads.
        if (sc.startInGameplay)
            if (AdsManager* ads = AdsManager::Instance.get()) ads->Initialize_AdNetworks();
        // Writes what the launch produced before a frame runs, so those lines carry the time at
        // which this game began.
        flush();
        return true;
    }

    // An ad request as game code makes it: interstitials through the interval gate; a rewarded
    // request whose reward writes a log line, or fails when asked to.
    void requestAd(const Step& s) {
        // `text` chooses the kind and anything but "interstitial" is taken as a rewarded request;
        // `path` carries the placement.
        if (s.text == "interstitial") return AdsIntervalManager::ShowInterstitial(s.path);
        AdsManager* ads = AdsManager::Instance.get();
        if (!ads) return failedLine("ad", s.text, "there is no ad facade");
        // The callback below may run after this function has returned, so it captures a pointer
        // and its own copy of the placement rather than references to locals.
        World* w = &world();
        std::string placement = s.path;
        if (s.flag)
            ads->ShowRewarded([] { throw std::runtime_error("the reward could not be granted"); }, placement);
        else
            ads->ShowRewarded([w, placement] { w->log().debug("granted: " + placement); }, placement);
    }

    // The simulated ad networks stock what the scenario says, from now on.
    void stockAds(World& w) {
        // Both networks share the one reward setting: just the exact word "earn" makes a viewer
        // earn the reward, and any other word means the reward is not earned.
        auto stock = [&](const NetworkAds& n) {
            SimulatedAdStock s;
            s.banner = n.banner;
            s.interstitial = n.interstitial;
            s.rewarded = n.rewarded;
            s.appOpen = n.appOpen;
            s.earnReward = sc.ads.reward == "earn";
            return s;
        };
        // Used at launch and again after an ads step. A network that is not simulated gives a null
        // pointer here and is left as it is.
        auto& networks = w.system<AdNetworks>();
        if (SimulatedAdNetwork* p = networks.simulatedPrimary()) p->setStock(stock(sc.ads.primary));
        if (SimulatedAdNetwork* p = networks.simulatedSecondary()) p->setStock(stock(sc.ads.secondary));
    }

    // The process ends as a quit would: the application goes to the background, then it is gone.
    void quit() {
        // Done while the collector still listens, so that what the game says on going to the
        // background is written by the flush below, with the old game's time.
        world().system<Platform>().goToBackground();
        flush();
        // Keeps the wall clock, with the changes clock steps made, for the next launch to set.
        if (FakeWallClock* c = world().system<Platform>().fakeWallClock()) clock = c->now();
        // Must come before the reset: now() adds the old offset to this game's time, so an offset
        // of 10 and a game of 5 seconds give 15. Without the game it would return 10 and the
        // transcript would jump back.
        offset = now();
        events.detach();
        game.reset();
    }

    // Themes the scenario does not name keep their own lists. For the others the old level objects
    // are switched off but not destroyed, and the list is refilled with objects built from the
    // layouts.
    void replaceLevels(GameManager& gm) {
        for (auto& [theme, layouts] : sc.levels) {
            // Any theme other than these two names fills Scenerio1_Levels.
            auto& list = theme == "Chinese"  ? gm.Chinese_Levels
                         : theme == "Indian" ? gm.Indian_Levels
                                             : gm.Scenerio1_Levels;
            Object* parent = nullptr;
            for (auto& level : list)
                if (level) {
                    // New levels go under the first parent found among the old ones, so they take
                    // the same place in the tree. A level with no parent leaves the search open
                    // for the next.
                    if (!parent) parent = level->parent();
                    level->setActive(false);
                }
            // Reached when the list was empty, held only null entries or had levels without a
            // parent; the controller's own object then takes the new levels.
            if (!parent) parent = &gm.object();
            std::vector<Ref<Object>> replaced;
            for (const Layout& layout : layouts) {
                ContentErrors errors;
                auto roots = buildObjectTree(gm.world(), layout.tree, layout.file, errors, parent);
                // Only the first root becomes the level, even if the layout builds several.
                Object* root = roots.empty() ? nullptr : roots.front();
                if (root && !root->getComponent<LevelProperties>())
                    gm.world().log().error("layout \"" + layout.file + "\": its root has no LevelProperties");
                // A layout that built nothing still adds a null entry, so the position of a level
                // in the list stays its position in the scenario.
                replaced.emplace_back(root);
            }
            list = std::move(replaced);
        }
    }

    // Without a level controller "finish" and "running" are false, not an error. What matches no
    // earlier form loses its first six characters, the length of "scene:", so "scene:GamePlay"
    // compares "GamePlay" with the active scene. Text shorter than that must not get here, because
    // substr would throw.
    bool condition(const std::string& c) {
        GameManager* gm = GameManager::instane.get();
        if (c == "result") return resultShown(world());
        if (c == "finish") return gm && gm->Isfinished;
        if (c == "running") return gm && gm->CanMove;
        if (c.rfind("panel:", 0) == 0) return panelShown(world(), c.substr(6));
        return world().activeScene().name() == c.substr(6);
    }

    // Checks each key and writes a line for each mismatch instead of stopping at the first, so one
    // step can report several.
    void expect(const OrderedJson& expectations) {
        for (auto it = expectations.begin(); it != expectations.end(); ++it) {
            // The actual value is rounded as the transcript rounds it, so a number copied from a
            // transcript line matches. For a stored int 5, the entry {"type": "int", "value": 5}
            // is cut down to 5 below when the expectation is just 5.
            OrderedJson actual = tidyNumbers(actualValue(world(), transcript, it.key()));
            // A stored key compares by its value unless the expectation spells out {"type", "value"}.
            if (it.key().rfind("store.", 0) == 0 && actual.is_object() &&
                (!it.value().is_object() || isOneOf(it.value())))
                actual = OrderedJson(actual["value"]);
            if (matches(it.value(), actual)) continue;
            transcript.write(now(), {{"expect_failed", it.key()}, {"expected", it.value()}, {"actual", actual}});
            // Never set back to 0, not even by a relaunch, so one failure decides the result of
            // the run.
            status = 1;
        }
    }

    // Clock, focus and pause come from the running platform, while device, remote and ads come
    // from `sc`. After a device step the screen shown here is therefore the new one, even though
    // the game gets it at the next relaunch.
    OrderedJson platformDump() {
        auto& platform = world().system<Platform>();
        const DeviceProfile& p = sc.device.profile;
        // The app_open key is left out for the primary network and written for the secondary.
        auto network = [](const NetworkAds& n, bool appOpen) {
            OrderedJson j = {{"interstitial", n.interstitial}, {"rewarded", n.rewarded}, {"banner", n.banner}};
            if (appOpen) j["app_open"] = n.appOpen;
            return j;
        };
        // Starts as an object so that an empty set of values prints as {} and not as null.
        OrderedJson remoteValues = OrderedJson::object();
        for (auto& [k, v] : sc.remote.values) remoteValues[k] = v;
        return {{"clock", platform.now().toString()},
                {"focused", platform.focused()},
                {"paused", platform.paused()},
                {"device",
                 {{"memory_mb", p.systemMemoryMB},
                  {"cpus", p.processorCount},
                  {"battery", p.batteryLevel},
                  {"battery_status", enumName(p.batteryStatus)},
                  {"network", enumName(p.internetReachability)},
                  {"language", p.systemLanguage},
                  {"screen", {sc.device.screenWidth, sc.device.screenHeight}}}},
                {"remote", {{"ready", sc.remote.ready}, {"values", remoteValues}}},
                {"ads",
                 {{"primary", network(sc.ads.primary, false)},
                  {"secondary", network(sc.ads.secondary, true)},
                  {"reward", sc.ads.reward}}}};
    }

    // Any kind not named in the chain is taken as an object dump. Its line also carries the path
    // asked for, and its data is null when no object matches.
    void dump(const Step& s) {
        OrderedJson line = {{"dump", s.text}};
        if (s.text == "store")
            line["data"] = dumpStore(world().store());
        else if (s.text == "run")
            line["data"] = dumpRun(world());
        else if (s.text == "buttons")
            line["data"] = dumpButtons(world());
        else if (s.text == "platform")
            line["data"] = platformDump();
        else if (s.text == "ads")
            line["data"] = adsDump();
        else if (s.text == "display")
            line["data"] = displayDump(world());
        else {
            line["path"] = s.path;
            line["data"] = dumpObjectAt(world(), s.path);
        }
        transcript.write(now(), line);
    }

    // Finds the button by the call wired to it, where button() finds it by its path. Either way a
    // refused click leaves a line with the reason.
    void click(const std::string& call) {
        std::string why;
        if (!world().system<UISystem>().clickButtonWiredTo(call, &why)) failedLine("click", call, why);
    }

    // The operation as content wiring would run it, from the level controller (or the scene's first
    // object when there is none), without a button.
    void call(const std::string& operation) {
        Component* source = GameManager::instane.get();
        if (!source && !world().activeScene().roots().empty())
            source = &world().activeScene().roots().front()->transform();
        if (!source) return failedLine("call", operation, "the scene is empty");
        std::string why;
        if (!runOperationByTypeName(*source, operation, &why)) failedLine("call", operation, why);
    }

    // The path follows the rules of findObjectByPath, so the end of a path is enough. The second
    // message gives the object's full path, which shows what a short path was resolved to.
    void button(const std::string& path) {
        Object* o = findObjectByPath(world(), path);
        if (!o) return failedLine("button", path, "no object at \"" + path + "\"");
        Selectable* control = o->getComponent<Selectable>();
        if (!control) return failedLine("button", path, o->path() + " has no button or toggle");
        std::string why;
        if (!world().system<UISystem>().clickButton(*control, &why)) failedLine("button", path, why);
    }

    // Returns false only when a relaunch could not start the game, with `error` set. Any other
    // trouble is written to the transcript and the next step runs.
    bool runStep(const Step& s, std::string& error) {
        // Belongs to the current world. A relaunch replaces that world, so the Relaunch case must
        // not use this reference.
        auto& input = world().system<Input>();
        switch (s.kind) {
            case StepKind::Wait:
                // At 1/60 of a second per frame, 0.5 seconds run 30 frames; a wait of 0 runs none.
                for (long long i = framesFor(s.seconds, sc.frame); i > 0; --i) frame();
                break;
            case StepKind::WaitUntil: {
                // The condition is tested before each frame and once more after the last. A
                // timeout of 1 second at 1/60 allows 60 frames and 61 tests, and a condition that
                // already holds costs no frame.
                long long left = framesFor(s.timeout, sc.frame);
                while (!condition(s.text)) {
                    if (left-- <= 0) {
                        transcript.write(now(), {{"expect_failed", "wait_until:" + s.text},
                                                 {"expected", true},
                                                 {"actual", false},
                                                 {"timeout", s.timeout}});
                        status = 1;
                        // Leaves only the while loop; the run goes on with the next step after a
                        // timeout.
                        break;
                    }
                    frame();
                }
                break;
            }
            case StepKind::Press:
                if (pressed) {
                    failedLine("press", 0, "the pointer is already pressed");
                    break;
                }
                // Kept in pixels because a later drag starts from here and a release happens here.
                pointer = screenPoint(s.point);
                input.pointerDown(0, pointer);
                pressed = true;
                break;
            case StepKind::Release:
                if (!pressed) {
                    failedLine("release", 0, "the pointer is not pressed");
                    break;
                }
                // Lets go wherever the last press or drag left the pointer; the step has no use
                // for a point of its own.
                input.pointerUp(0, pointer);
                pressed = false;
                break;
            case StepKind::Tap: {
                if (pressed) {
                    failedLine("tap", 0, "the pointer is already pressed");
                    break;
                }
                // Down and up are both sent before another frame runs. The point is kept local, so
                // a tap does not move the remembered pointer.
                Vec2 at = screenPoint(s.point);
                input.pointerDown(0, at);
                input.pointerUp(0, at);
                break;
            }
            case StepKind::Drag: {
                // Even a drag of 0 seconds makes one move, so the pointer reaches its end point.
                long long n = std::max<long long>(1, framesFor(s.seconds, sc.frame));
                if (!pressed) {
                    failedLine("drag", 0, "the pointer is not pressed");
                    // The frames run although nothing is dragged, so the steps that follow happen
                    // at the same time as they would after a working drag.
                    for (long long i = 0; i < n; ++i) frame();
                    break;
                }
                Vec2 from = pointer;
                // The amount is a signed share of the screen width: 0.5 on a width of 1080 is 540
                // pixels to the right, which over 30 frames is 18 a frame. The height does not
                // change.
                float dx = static_cast<float>(s.amount) * world().system<UISystem>().screenSize().x;
                for (long long i = 1; i <= n; ++i) {
                    // Each point is worked out from the start of the drag rather than from the
                    // last point, so rounding does not add up. The pointer ends where the next
                    // drag will begin.
                    pointer = {from.x + dx * static_cast<float>(i) / static_cast<float>(n), from.y};
                    input.pointerMove(0, pointer);
                    frame();
                }
                break;
            }
            case StepKind::Button:
                button(s.text);
                break;
            case StepKind::Click:
                click(s.text);
                break;
            case StepKind::Key:
                input.pressKey(s.text);
                break;
            case StepKind::Clock:
                // Changes only the running clock; quit() reads it back, so the change survives a
                // relaunch.
                if (FakeWallClock* c = world().system<Platform>().fakeWallClock()) {
                    if (s.clock.relative)
                        c->advanceTicks(s.clock.ticks);
                    else
                        c->set(s.clock.absolute);
                }
                break;
            case StepKind::Network:
                // Written to `sc` as well as to the running device, because the platform dump and
                // the next launch read it from `sc`.
                sc.device.profile.internetReachability =
                    s.flag ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
                if (FakeDevice* d = world().system<Platform>().fakeDevice())
                    d->profile.internetReachability = sc.device.profile.internetReachability;
                break;
            case StepKind::Device:
                // Facts a game reads at launch (memory, cores, battery at start, the screen) show
                // after the next relaunch; the others at once.
                sc.device = s.device;
                if (FakeDevice* d = world().system<Platform>().fakeDevice()) d->profile = sc.device.profile;
                break;
            case StepKind::Ads:
                // Changes `sc.ads` itself, so the new stock also holds after a relaunch.
                applyAds(s.json, sc.ads);
                stockAds(world());
                break;
            case StepKind::LowMemory:
                world().system<Platform>().raiseLowMemory();
                break;
            case StepKind::Foreground: {
                auto& platform = world().system<Platform>();
                if (!s.flag) {
                    platform.goToBackground();
                } else {
                    // When the game is already in front, it is sent to the background first so
                    // that there is something to return from.
                    if (!platform.paused() && platform.focused()) platform.goToBackground();
                    platform.returnToForeground();
                }
                break;
            }
            case StepKind::Relaunch:
                quit();
                // No game exists at this point, so the line gets the offset as its time and stands
                // between the old game's last line and the new game's first.
                transcript.write(now(), {{"event", "relaunch"}});
                if (!launch(error)) return false;
                break;
            case StepKind::Dump:
                dump(s);
                break;
            case StepKind::Expect:
                expect(s.json);
                break;
            case StepKind::AddScore:
                if (GameManager* gm = GameManager::instane.get())
                    gm->Update_Score(static_cast<float>(s.amount));
                else
                    failedLine("add_score", s.amount, "there is no level controller");
                break;
            case StepKind::Store:
                // Each value is stored with the type the parser gave it, since the store keeps
                // int, float and string apart.
                for (const auto& [key, value] : s.store) {
                    if (auto* i = std::get_if<int>(&value))
                        world().store().setInt(key, *i);
                    else if (auto* f = std::get_if<float>(&value))
                        world().store().setFloat(key, *f);
                    else
                        world().store().setString(key, std::get<std::string>(value));
                }
                break;
            case StepKind::Call:
                call(s.text);
                break;
            case StepKind::TempCoins:
                // A static that needs no level controller; the cast drops any fraction.
                GameData::Temp_Coins = static_cast<int>(s.amount);
                break;
            case StepKind::AdRequest:
                requestAd(s);
                break;
            case StepKind::Fail:
                if (GameManager* gm = GameManager::instane.get())
                    gm->FailGame(s.text, s.video, s.flag);
                else
                    failedLine("fail", s.text, "there is no level controller");
                break;
        }
        return true;
    }

    Scenario sc;
    std::string contentRoot;
    std::string dataDir;
    // Held by reference, so the caller's transcript must outlive the session.
    Transcript& transcript;
    DateTime clock;
    double offset = 0;
    int status = 0;
    bool pressed = false;
    Vec2 pointer;
    StoreOpening opened;  // said at the first launch
    EventCollector events;
    std::unique_ptr<Game> game;  // after the collector: it goes first
};

ScenarioRunner::ScenarioRunner(Scenario scenario, std::string contentRoot, std::string dataDir, Transcript& transcript,
                               StoreOpening opened)
    : session(std::make_unique<Session>(std::move(scenario), std::move(contentRoot), std::move(dataDir), transcript,
                                        std::move(opened))) {}

// Defined here because deleting the session needs the complete class, which the header only
// declares.
ScenarioRunner::~ScenarioRunner() = default;

// One runner is for one run: the offset, the status and the changes steps made stay in the
// session, so a second call would go on from them instead of starting fresh.
std::optional<int> ScenarioRunner::run(std::string& error) { return session->run(error); }

}  // namespace app
