// Reading a scenario file into a checked plan (docs/scenarios.md).
#include "app/ScenarioParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Input.h"

using namespace engine;
namespace fs = std::filesystem;

namespace app {

namespace {

// One row of the step table. parseStep finds the row by its key, fills a Step from its kind, and
// refuses other keys that are not among the row's modifiers.
struct StepInfo {
    // The JSON key that selects the step; it also goes into Step::name and into error messages.
    const char* name;
    StepKind kind;
    // Keys allowed beside the kind key. A modifier must not share its spelling with a kind,
    // because the first pass of parseStep would then count two kinds in one step. Being listed
    // here only permits a key; whether it is required is decided in the kind's own case.
    std::vector<std::string> modifiers;
};

// The table is built on the first call and lives until the program ends, so parseStep can keep a
// pointer to a row. Its order is also the order of the kinds listed in error messages. A new kind
// needs a row here, a case in parseStep, and one in mostFrames if it can run frames.
const std::vector<StepInfo>& stepKinds() {
    static const std::vector<StepInfo> kinds{
        {"wait", StepKind::Wait, {}},
        {"wait_until", StepKind::WaitUntil, {"timeout"}},
        {"press", StepKind::Press, {}},
        {"release", StepKind::Release, {}},
        {"drag", StepKind::Drag, {"seconds"}},
        {"tap", StepKind::Tap, {}},
        {"button", StepKind::Button, {}},
        {"click", StepKind::Click, {}},
        {"key", StepKind::Key, {}},
        {"clock", StepKind::Clock, {}},
        {"network", StepKind::Network, {}},
        {"device", StepKind::Device, {}},
        {"ads", StepKind::Ads, {}},
        {"low_memory", StepKind::LowMemory, {}},
        {"foreground", StepKind::Foreground, {}},
        {"relaunch", StepKind::Relaunch, {}},
        {"dump", StepKind::Dump, {"path"}},
        {"expect", StepKind::Expect, {}},
        {"add_score", StepKind::AddScore, {}},
        {"store", StepKind::Store, {}},
        {"call", StepKind::Call, {}},
        {"fail", StepKind::Fail, {"revive", "video"}},
        {"temp_coins", StepKind::TempCoins, {}},
        {"ad", StepKind::AdRequest, {"placement", "fails"}},
    };
    return kinds;
}

// The JSON value as one line for an error message. Anything over 60 bytes is cut to 57 plus "...",
// which makes 60 again.
std::string shortText(const OrderedJson& j) {
    // The replace handler substitutes invalid UTF-8. With the default handler dump would throw,
    // and the caller would lose the problem it was about to report.
    std::string s = j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

}  // namespace

// Rounds to the nearest frame rather than down, because the division can land just under a whole
// number: 0.3 / 0.1 gives 2.9999999999999996, which still counts as 3 frames.
long long framesFor(double seconds, double frame) {
    // Written as negated comparisons so that a NaN also ends here with 0 frames.
    if (!(seconds > 0) || !(frame > 0)) return 0;
    double frames = seconds / frame;
    // llround has no defined result for a value beyond long long, so a huge or infinite quotient
    // is replaced by the largest count before it gets there.
    if (!(frames < 9e18)) return INT64_MAX;
    // A positive time runs at least one frame: 0.001 s at a frame time of 0.02 s is 0.05 frames,
    // which rounds to 0 and is raised to 1.
    return std::max<long long>(1, std::llround(frames));
}

namespace {

// Turns one JSON root into a Scenario, stopping at the first problem. parse() walks the top-level
// fields and hands their values to the parse helpers, which check as they convert. They share the
// member that says which part is being read, and fail() throws it with the problem, so it has to
// be set before a helper runs. Layout files are read here too, so a bad one is reported before any
// step runs.
class Parser {
public:
    Parser(std::string file, fs::path baseDir) : file(std::move(file)), baseDir(std::move(baseDir)) {}

    // Fields are read in the fixed order below, whatever their order in the file, because later
    // ones use earlier ones. A field that is absent keeps the default of Scenario.
    Scenario parse(const OrderedJson& root) {
        Scenario sc;
        sc.file = file;
        where = "the file";
        if (!root.is_object()) fail("expected an object of fields, got " + shortText(root));
        static const std::vector<std::string> known{"seed",   "frame", "clock",  "data_dir", "store",       "device",
                                                    "remote", "ads",   "levels", "start",    "anim_events", "steps"};
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& key = it.key();
            // Keys starting with "$" are passed over here and in a step, so they can hold notes.
            // The nested objects checked by onlyKeys make no such exception.
            if (!key.empty() && key[0] == '$') continue;
            if (std::find(known.begin(), known.end(), key) == known.end()) {
                where = "field \"" + key + "\"";
                fail(
                    "unknown field (expected one of seed, frame, clock, data_dir, store, device, remote, ads, "
                    "levels, start, anim_events, steps)");
            }
        }
        // Looks up a field and, even when it is absent, makes it the place named by later errors.
        // Each lookup therefore has to come directly before the checks of that field.
        auto field = [&](const char* name) -> const OrderedJson* {
            where = std::string("field \"") + name + "\"";
            auto it = root.find(name);
            return it == root.end() ? nullptr : &*it;
        };
        if (auto* j = field("seed")) {
            if (!j->is_number_integer() || j->get<int64_t>() < 0)
                fail("expected a whole number, 0 or more, got " + shortText(*j));
            sc.seed = j->get<uint64_t>();
        }
        // Must be read before the steps: the frame time is the default length of a drag and the
        // divisor for the frame limit.
        if (auto* j = field("frame")) sc.frame = number(*j, "a frame time in seconds", 1e-4, 1.0);
        if (auto* j = field("clock")) {
            auto t = j->is_string() ? parseAbsoluteClock(j->get<std::string>()) : std::nullopt;
            if (!t) fail("expected a local time \"YYYY-MM-DDTHH:MM:SS\", got " + shortText(*j));
            sc.clock = *t;
        }
        if (auto* j = field("data_dir")) {
            // A null leaves dataDir unset, while an empty text is neither a directory nor null and
            // fails.
            if (j->is_string() && !j->get<std::string>().empty())
                sc.dataDir = j->get<std::string>();
            else if (!j->is_null())
                fail("expected a directory or null, got " + shortText(*j));
        }
        if (auto* j = field("store")) sc.store = parseStore(*j);
        if (auto* j = field("device")) parseDevice(*j, sc.device);
        // The device facts in force as the steps are read in order. The copy has to be taken after
        // the "device" field is parsed, so that the first device step builds on the file's own
        // settings.
        DeviceSettings deviceNow = sc.device;
        if (auto* j = field("remote")) parseRemote(*j, sc.remote);
        if (auto* j = field("ads")) parseAds(*j, sc.ads);
        if (auto* j = field("levels")) parseLevels(*j, sc);
        if (auto* j = field("start")) {
            // Any value that is not a text becomes an empty string, which then fails the same test
            // as a wrong word.
            std::string s = j->is_string() ? j->get<std::string>() : "";
            if (s != "splash" && s != "gameplay") fail("expected \"splash\" or \"gameplay\", got " + shortText(*j));
            sc.startInGameplay = s == "gameplay";
        }
        if (auto* j = field("anim_events")) {
            if (!j->is_boolean()) fail("expected true or false, got " + shortText(*j));
            sc.animEvents = j->get<bool>();
        }
        if (auto* j = field("steps")) {
            if (!j->is_array()) fail("expected a list of steps, got " + shortText(*j));
            long long frames = 0;
            for (size_t i = 0; i < j->size(); ++i) {
                // parseStep also moves the error place to this step, so the device and frame limit
                // failures below name it as well.
                sc.steps.push_back(parseStep((*j)[i], i, sc.frame));
                // A device step changes only the facts it names, on top of those in force then.
                if (sc.steps.back().kind == StepKind::Device) {
                    parseDevice(sc.steps.back().json, deviceNow);
                    // The step keeps a full snapshot, not just its changes. After {"battery": 0.2}
                    // and then {"online": false}, the second step's device holds both the 0.2
                    // level and the lost connection.
                    sc.steps.back().device = deviceNow;
                }
                // The running total is held at one above the limit, which is enough to trigger the
                // failure below. Checking after every step makes the error name the step that
                // crosses the limit, not the end of the list.
                frames = std::min(frames + mostFrames(sc.steps.back(), sc.frame), kScenarioMaxFrames + 1);
                if (frames > kScenarioMaxFrames) {
                    std::ostringstream why;
                    why << "with this step the file may run more than " << kScenarioMaxFrames
                        << " frames, the limit for one file (every wait and drag, and every wait_until to its "
                           "timeout, at a frame time of "
                        << sc.frame << " s)";
                    fail(why.str());
                }
            }
        }
        return sc;
    }

private:
    // The most frames a step can run: its whole wait or drag, a wait_until up to its timeout.
    static long long mostFrames(const Step& s, double frame) {
        switch (s.kind) {
            case StepKind::Wait:
                return framesFor(s.seconds, frame);
            case StepKind::Drag:
                // A drag counts as one frame even when its seconds are 0, unlike a wait, which
                // then counts none.
                return std::max<long long>(1, framesFor(s.seconds, frame));
            case StepKind::WaitUntil:
                // The condition may come true earlier, but that cannot be known while reading, so
                // the whole timeout is charged.
                return framesFor(s.timeout, frame);
            default:
                return 0;
        }
    }

    // Throws with the place set last by parse() or parseStep(). It does not return, so code after
    // a failed check can rely on the check having held.
    [[noreturn]] void fail(const std::string& problem) const { throw BadScenario{where, problem}; }

    // A number within min and max, both ends included. The text in "what" is put into both
    // messages, so it should read well after "expected".
    double number(const OrderedJson& j, const std::string& what, double min, double max) const {
        if (!j.is_number()) fail("expected " + what + ", got " + shortText(j));
        double v = j.get<double>();
        if (!(v >= min && v <= max)) {
            std::ostringstream range;
            range << "expected " << what << " from " << min << " to " << max << ", got " << shortText(j);
            fail(range.str());
        }
        return v;
    }

    bool boolean(const OrderedJson& j, const std::string& what) const {
        if (!j.is_boolean()) fail("expected " + what + " (true or false), got " + shortText(j));
        return j.get<bool>();
    }

    // A text that is not empty. Callers rely on that, for example the clock step when it looks at
    // the first character.
    std::string text(const OrderedJson& j, const std::string& what) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail("expected " + what + ", got " + shortText(j));
        return j.get<std::string>();
    }

    // Checks that the value is an object and that it has no key outside the list. It does not
    // require any listed key to be present; callers test for each with contains. After it returns,
    // the caller may index by key.
    void onlyKeys(const OrderedJson& j, const std::vector<std::string>& keys, const std::string& what) const {
        if (!j.is_object()) fail("expected " + what + ", got " + shortText(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) != keys.end()) continue;
            std::string list;
            for (auto& k : keys) list += (list.empty() ? "" : ", ") + k;
            fail("unknown key \"" + it.key() + "\" (expected " + list + ")");
        }
    }

    std::vector<std::pair<std::string, StoreValue>> parseStore(const OrderedJson& j) const {
        std::vector<std::pair<std::string, StoreValue>> entries;
        if (!j.is_object()) fail("expected an object of keys and values, got " + shortText(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const OrderedJson& v = it.value();
            // The spelling of the number picks the stored type: 3 becomes an int and 3.0 a float.
            // A scenario must therefore write a value in the form its reader in the store expects.
            // Booleans, null, lists and objects are refused.
            if (v.is_number_integer()) {
                int64_t n = v.get<int64_t>();
                if (n < INT32_MIN || n > INT32_MAX)
                    fail("key \"" + it.key() + "\": " + v.dump() + " is not a 32-bit int");
                entries.emplace_back(it.key(), static_cast<int>(n));
            } else if (v.is_number()) {
                entries.emplace_back(it.key(), static_cast<float>(v.get<double>()));
            } else if (v.is_string()) {
                entries.emplace_back(it.key(), v.get<std::string>());
            } else {
                fail("key \"" + it.key() + "\": expected a number or a text, got " + shortText(v));
            }
        }
        return entries;
    }

    // Writes the named facts over those already in d and leaves the rest. The order matters: the
    // battery level comes before charging, and the screen before the safe area.
    void parseDevice(const OrderedJson& j, DeviceSettings& d) const {
        onlyKeys(j, {"memory_mb", "cpus", "battery", "charging", "online", "language", "screen", "safe_area"},
                 "an object of device facts");
        if (j.contains("memory_mb"))
            d.profile.systemMemoryMB = static_cast<int>(wholeNumber(j["memory_mb"], "memory_mb", 1, 1 << 20));
        if (j.contains("cpus")) d.profile.processorCount = static_cast<int>(wholeNumber(j["cpus"], "cpus", 1, 1024));
        if (j.contains("battery")) {
            d.profile.batteryLevel = static_cast<float>(number(j["battery"], "a battery level", 0, 1));
            // A level alone implies a known battery, so Unknown becomes Discharging. A status
            // already set stays, and "charging" in the same object is handled next and overrides
            // this.
            if (d.profile.batteryStatus == BatteryStatus::Unknown) d.profile.batteryStatus = BatteryStatus::Discharging;
        }
        if (j.contains("charging"))
            d.profile.batteryStatus =
                boolean(j["charging"], "charging") ? BatteryStatus::Charging : BatteryStatus::Discharging;
        if (j.contains("online"))
            d.profile.internetReachability =
                boolean(j["online"], "online") ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
        if (j.contains("language")) d.profile.systemLanguage = text(j["language"], "a language name");
        if (j.contains("screen")) {
            const OrderedJson& s = j["screen"];
            if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
                s[0].get<int64_t>() < 1 || s[1].get<int64_t>() < 1 || s[0].get<int64_t>() > 16384 ||
                s[1].get<int64_t>() > 16384)
                fail("screen: expected [width, height] in whole pixels from 1 to 16384, got " + shortText(s));
            d.screenWidth = static_cast<int>(s[0].get<int64_t>());
            d.screenHeight = static_cast<int>(s[1].get<int64_t>());
            // Has to happen before "safe_area" is read, or an area given in the same object would
            // be dropped.
            d.safeArea.reset();  // a new screen is clear everywhere unless told otherwise
        }
        if (j.contains("safe_area")) {
            const OrderedJson& a = j["safe_area"];
            bool ok = a.is_array() && a.size() == 4;
            for (size_t i = 0; ok && i < 4; ++i) ok = a[i].is_number() && a[i].get<double>() >= 0;
            // Each offset plus its size may reach the screen edge but not pass it. On a 1080x1920
            // screen [0, 60, 1080, 1860] fits, since 60 + 1860 = 1920, while a height of 1900
            // would give 1960 and fail. The screen is the one in d, including a size set just
            // above.
            if (ok)
                ok = a[0].get<double>() + a[2].get<double>() <= d.screenWidth &&
                     a[1].get<double>() + a[3].get<double>() <= d.screenHeight;
            if (!ok)
                fail("safe_area: expected [x, y, width, height] in pixels inside the " + std::to_string(d.screenWidth) +
                     "x" + std::to_string(d.screenHeight) + " screen, got " + shortText(a));
            d.safeArea = Rect{a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
        }
    }

    int64_t wholeNumber(const OrderedJson& j, const std::string& what, int64_t min, int64_t max) const {
        if (!j.is_number_integer() || j.get<int64_t>() < min || j.get<int64_t>() > max)
            fail(what + ": expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                 ", got " + shortText(j));
        return j.get<int64_t>();
    }

    void parseRemote(const OrderedJson& j, RemoteSettings& r) const {
        onlyKeys(j, {"ready", "values"}, "an object with ready and values");
        // Giving a remote object without "ready" means ready.
        r.ready = j.contains("ready") ? boolean(j["ready"], "ready") : true;
        if (!j.contains("values")) return;
        const OrderedJson& values = j["values"];
        if (!values.is_object()) fail("values: expected an object of keys and texts, got " + shortText(values));
        for (auto it = values.begin(); it != values.end(); ++it) {
            const OrderedJson& v = it.value();
            // A text is taken with get, because dump would keep its JSON quotes. Numbers and
            // booleans are stored as their JSON spelling, so 5 becomes "5" and true becomes
            // "true". Null, lists and objects fail.
            if (v.is_string())
                r.values[it.key()] = v.get<std::string>();
            else if (v.is_number() || v.is_boolean())
                r.values[it.key()] = v.dump();
            else
                fail("values: key \"" + it.key() + "\": expected a text, got " + shortText(v));
        }
    }

    // Sets the readiness of the ad kinds that are named and leaves the others in n alone.
    // "app_open" is a known key only when hasAppOpen is true, so its line at the end has no effect
    // for a network without it.
    void parseNetwork(const OrderedJson& j, NetworkAds& n, bool hasAppOpen, const std::string& name) const {
        std::vector<std::string> keys{"interstitial", "rewarded", "banner"};
        if (hasAppOpen) keys.push_back("app_open");
        onlyKeys(j, keys, name + ": an object of ad kinds and readiness");
        if (j.contains("interstitial")) n.interstitial = boolean(j["interstitial"], name + ".interstitial");
        if (j.contains("rewarded")) n.rewarded = boolean(j["rewarded"], name + ".rewarded");
        if (j.contains("banner")) n.banner = boolean(j["banner"], name + ".banner");
        if (j.contains("app_open")) n.appOpen = boolean(j["app_open"], name + ".app_open");
    }

    // Changes only what the object names. The file's "ads" field fills the scenario's settings
    // through it, while an ads step uses it purely as a check and leaves the change to applyAds,
    // so the two must accept the same keys.
    void parseAds(const OrderedJson& j, AdsSettings& a) const {
        onlyKeys(j, {"primary", "secondary", "reward"}, "an object with primary, secondary and reward");
        if (j.contains("primary")) parseNetwork(j["primary"], a.primary, false, "primary");
        if (j.contains("secondary")) parseNetwork(j["secondary"], a.secondary, true, "secondary");
        if (j.contains("reward")) {
            const OrderedJson& r = j["reward"];
            if (r != "earn" && r != "close") fail("reward: expected \"earn\" or \"close\", got " + shortText(r));
            a.reward = r.get<std::string>();
        }
    }

    // Tries the name as given, which for a relative one means from the working directory, then
    // beside the scenario file. With baseDir "tests", "a.json" is looked for as "a.json" and then
    // "tests/a.json". If neither exists the name comes back unchanged, and the caller's open
    // reports it.
    fs::path resolve(const std::string& name) const {
        fs::path p(name);
        std::error_code ec;
        if (p.is_absolute() || fs::exists(p, ec)) return p;
        fs::path besideScenario = baseDir / p;
        return fs::exists(besideScenario, ec) ? besideScenario : p;
    }

    Layout readLayout(const std::string& name) const {
        fs::path path = resolve(name);
        std::ifstream in(path, std::ios::binary);
        if (!in) fail("layout file \"" + name + "\" cannot be read");
        std::stringstream buffer;
        buffer << in.rdbuf();
        ContentErrors errors;
        auto tree = parseContent(buffer.str(), name, errors);
        // The shape check runs only when parsing gave a tree, since it dereferences it. Both steps
        // collect into the same errors object, which supplies the message.
        if (!tree || !checkObjectTreeShape(*tree, name, errors)) fail("layout file " + errors.text());
        const Json& objects = (*tree)["objects"];
        if (objects.size() != 1) fail("layout file \"" + name + "\": expected one root object (the level)");
        const Json& root = objects[0];
        // A root that names a prefab is accepted without looking for the component. Otherwise one
        // of the root's own components must be a LevelProperties; children are not searched.
        bool hasLevel = root.contains("prefab");
        if (root.contains("components") && root["components"].is_array())
            for (const Json& c : root["components"])
                if (c.is_object() && c.value("$type", "") == "LevelProperties") hasLevel = true;
        if (!hasLevel) fail("layout file \"" + name + "\": the root object has no LevelProperties component");
        // The layout keeps the name as the scenario wrote it, not the resolved path.
        return {name, *tree};
    }

    // Reads every listed layout at once and keeps the order of the list. A theme with an empty
    // list is stored with no layouts, which differs from a theme that is not named at all.
    void parseLevels(const OrderedJson& j, Scenario& sc) const {
        if (!j.is_object()) fail("expected an object of themes and layout files, got " + shortText(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& theme = it.key();
            if (theme != "Default" && theme != "Chinese" && theme != "Indian")
                fail("unknown theme \"" + theme + "\" (expected Default, Chinese or Indian)");
            if (!it.value().is_array()) fail(theme + ": expected a list of layout files, got " + shortText(it.value()));
            std::vector<Layout> layouts;
            for (const OrderedJson& f : it.value()) {
                if (!f.is_string()) fail(theme + ": expected a layout file name, got " + shortText(f));
                layouts.push_back(readLayout(f.get<std::string>()));
            }
            sc.levels[theme] = std::move(layouts);
        }
    }

    Vec2 point(const OrderedJson& j) const {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            fail("expected a screen point [x, y] in fractions of the screen, got " + shortText(j));
        double x = j[0].get<double>(), y = j[1].get<double>();
        // The edges belong to the screen: 0 and 1 are both accepted.
        if (x < 0 || x > 1 || y < 0 || y > 1) fail("the point " + shortText(j) + " is off the screen (0..1)");
        return {static_cast<float>(x), static_cast<float>(y)};
    }

    // Checks the form of a key, not whether the object, field or event exists. That lets
    // actualValue split the key without checking it again.
    void checkExpectKey(const std::string& key) const {
        // True when the key starts with the prefix and has at least one character after it, so a
        // bare "run." or "store." falls through to the general error at the end.
        auto fieldAfter = [&](const std::string& prefix) {
            return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
        };
        if (fieldAfter("run.") || fieldAfter("store.") || fieldAfter("ads.") || fieldAfter("display.")) return;
        if (fieldAfter("anim:")) {
            std::string rest = key.substr(5);
            size_t slash = rest.rfind('/');
            // Looks for the dot from the last slash on, so dots in parent names do not count. For
            // "anim:Root/Mr.Fox/Body.speed" the rest has its last slash at 11 and the dot found is
            // at 16, giving the path "Root/Mr.Fox/Body" and the parameter "speed".
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            // A dot at position 0 would leave no path, and a dot at the very end no parameter.
            if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) return;
            fail("\"" + key + "\": expected anim:PATH.PARAMETER");
        }
        // fieldAfter goes first because it guarantees that key[6], the character after the prefix,
        // exists. A second colon there, as in "count::", is refused.
        if (fieldAfter("count:") && key[6] != ':') return;
        if (fieldAfter("material:")) {
            std::string rest = key.substr(9);
            size_t slash = rest.rfind('/');
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) return;
            fail("\"" + key + "\": expected material:PATH.FIELD");
        }
        if (fieldAfter("object:")) {
            std::string rest = key.substr(7);
            size_t slash = rest.rfind('/');
            // This is the first dot of the last path part, so what follows may hold more dots:
            // "UI/Panel.Text.color" splits into the path "UI/Panel" and "Text.color".
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) return;
            fail("\"" + key + "\": expected object:PATH.active or object:PATH.Component.field");
        }
        fail("\"" + key +
             "\": expected a key run.FIELD, store.KEY, object:PATH.FIELD, material:PATH.FIELD or count:EVENT");
    }

    // Works in three passes: find the one key that names a kind, refuse keys that kind does not
    // know, then check the value and fill the Step fields its kind uses. The frame time is needed
    // only as the default length of a drag.
    Step parseStep(const OrderedJson& j, size_t index, double frame) {
        where = "steps[" + std::to_string(index) + "]";
        if (!j.is_object()) fail("expected a step object, got " + shortText(j));
        const StepInfo* info = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.key().empty() && it.key()[0] == '$') continue;
            for (auto& k : stepKinds())
                if (it.key() == k.name) {
                    // The scan goes on after the first match so that a second kind is reported,
                    // not ignored.
                    if (info)
                        fail("two step kinds in one step: \"" + std::string(info->name) + "\" and \"" + k.name + "\"");
                    info = &k;
                }
        }
        if (!info) {
            std::string list, unknown;
            for (auto& k : stepKinds()) list += (list.empty() ? "" : ", ") + std::string(k.name);
            // Picks the first key that is not a "$" note for the message; a step holding just
            // notes gets "no step kind" instead.
            for (auto it = j.begin(); it != j.end(); ++it)
                if (!it.key().empty() && it.key()[0] != '$' && unknown.empty()) unknown = it.key();
            fail(unknown.empty() ? "no step kind (expected one of " + list + ")"
                                 : "unknown step kind \"" + unknown + "\" (expected one of " + list + ")");
        }
        where += " (" + std::string(info->name) + ")";
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if ((!key.empty() && key[0] == '$') || key == info->name) continue;
            if (std::find(info->modifiers.begin(), info->modifiers.end(), key) == info->modifiers.end())
                fail("unknown key \"" + key + "\" in a " + info->name + " step");
        }

        Step s;
        s.kind = info->kind;
        s.name = info->name;
        // Indexing is sound on this const object because info was set from a key found in it.
        const OrderedJson& v = j[info->name];
        switch (s.kind) {
            case StepKind::Wait:
                s.seconds = number(v, "a number of seconds", 0, kScenarioMaxSeconds);
                break;
            case StepKind::WaitUntil: {
                s.text = text(v, "a condition");
                // rfind with position 0 tests for a prefix. Both "panel:" and "scene:" are 6
                // characters long, so a size over 6 means that a name follows.
                bool known = s.text == "result" || s.text == "finish" || s.text == "running" ||
                             (s.text.rfind("panel:", 0) == 0 && s.text.size() > 6) ||
                             (s.text.rfind("scene:", 0) == 0 && s.text.size() > 6);
                if (!known)
                    fail("unknown condition \"" + s.text +
                         "\" (expected result, finish, running, panel:NAME or scene:NAME)");
                // Without the key the step keeps the default timeout of Step, and that is what the
                // frame limit counts.
                if (j.contains("timeout"))
                    s.timeout = number(j["timeout"], "a timeout in seconds", 0, kScenarioMaxSeconds);
                break;
            }
            case StepKind::Press:
            case StepKind::Tap:
                s.point = point(v);
                break;
            case StepKind::Release:
            case StepKind::LowMemory:
            case StepKind::Relaunch:
                // These steps carry no setting, so the one accepted value is the JSON true; 1 and
                // "true" are refused.
                if (v != true) fail("expected true, got " + shortText(v));
                break;
            case StepKind::Drag:
                s.amount = number(v, "a fraction of the screen width", -1, 1);
                // Without "seconds" a drag lasts one frame time, which framesFor turns into
                // exactly 1 frame.
                s.seconds =
                    j.contains("seconds") ? number(j["seconds"], "a number of seconds", 0, kScenarioMaxSeconds) : frame;
                break;
            case StepKind::Button:
                s.text = text(v, "an object path");
                break;
            case StepKind::Click:
                s.text = text(v, "an operation \"Component.Operation\"");
                if (s.text.find('.') == std::string::npos)
                    fail("expected an operation \"Component.Operation\", got " + shortText(v));
                break;
            case StepKind::Key:
                s.text = text(v, "a key name");
                if (!Input::isKeyName(s.text)) fail("unknown key \"" + s.text + "\"");
                break;
            case StepKind::Clock: {
                std::string t = text(v, "a clock change");
                // A leading sign makes the change relative and fills ticks; anything else is read
                // as a full local time. An unsigned "8h" therefore fails as a bad clock time.
                if (t[0] == '+' || t[0] == '-') {
                    auto ticks = parseRelativeClock(t);
                    if (!ticks) fail("bad clock change \"" + t + "\" (expected \"+8h\", \"-30m\", \"+1d2h\", ...)");
                    s.clock.relative = true;
                    s.clock.ticks = *ticks;
                } else {
                    auto at = parseAbsoluteClock(t);
                    if (!at) fail("bad clock time \"" + t + "\" (expected \"YYYY-MM-DDTHH:MM:SS\" or \"+8h\")");
                    s.clock.absolute = *at;
                }
                break;
            }
            case StepKind::Network:
            case StepKind::Foreground:
                s.flag = boolean(v, s.name);
                break;
            case StepKind::Ads: {
                // A throwaway target: only the check matters here. The raw JSON is kept, because
                // the settings it changes are those in force when the step runs, and applyAds
                // writes it over them.
                AdsSettings check;
                parseAds(v, check);
                s.json = v;
                break;
            }
            case StepKind::Device: {
                DeviceSettings check;
                parseDevice(v, check);
                s.json = v;
                break;
            }
            case StepKind::Dump: {
                s.text = text(v, "a dump kind");
                if (s.text != "store" && s.text != "run" && s.text != "object" && s.text != "buttons" &&
                    s.text != "platform" && s.text != "ads" && s.text != "display")
                    fail("unknown dump \"" + s.text +
                         "\" (expected store, run, object, buttons, platform, ads or display)");
                // "path" is required for an object dump and refused for the other kinds, so a path
                // that would have no effect is reported.
                if (s.text == "object") {
                    if (!j.contains("path")) fail("an object dump needs a \"path\"");
                    s.path = text(j["path"], "an object path");
                } else if (j.contains("path")) {
                    fail("\"path\" belongs to object dumps only");
                }
                break;
            }
            case StepKind::Expect:
                if (!v.is_object() || v.empty()) fail("expected an object of keys and values, got " + shortText(v));
                for (auto it = v.begin(); it != v.end(); ++it) checkExpectKey(it.key());
                s.json = v;
                break;
            case StepKind::AddScore:
                s.amount = number(v, "a score change", -1000, 1000);
                break;
            case StepKind::Store:
                s.store = parseStore(v);
                break;
            case StepKind::Call:
                s.text = text(v, "an operation \"Component.Operation\"");
                if (s.text.find('.') == std::string::npos)
                    fail("expected an operation \"Component.Operation\", got " + shortText(v));
                break;
            case StepKind::TempCoins:
                // Whole numbers up to 1000000 are exact in a double, so sharing the amount field
                // loses nothing.
                s.amount = static_cast<double>(wholeNumber(v, "temp_coins", 0, 1000000));
                break;
            case StepKind::AdRequest:
                s.text = text(v, "an ad kind");
                if (s.text != "interstitial" && s.text != "rewarded")
                    fail("unknown ad kind " + shortText(v) + " (expected interstitial or rewarded)");
                if (!j.contains("placement")) fail("an ad request needs a \"placement\"");
                if (!j["placement"].is_string()) fail("placement: expected a text, got " + shortText(j["placement"]));
                // The placement travels in the path field. It must be present and a text, but
                // unlike most texts it may be empty.
                s.path = j["placement"].get<std::string>();
                // A missing "fails" reads as false, while one that is present must be a boolean.
                s.flag = j.contains("fails") && boolean(j["fails"], "fails");
                // Only a true value is tied to rewarded requests; "fails": false passes on an
                // interstitial.
                if (s.flag && s.text != "rewarded") fail("\"fails\" belongs to rewarded requests only");
                break;
            case StepKind::Fail:
                // The reason is checked by hand because text() would refuse an empty one, which is
                // allowed here.
                if (!v.is_string()) fail("expected the fail reason, got " + shortText(v));
                s.text = v.get<std::string>();
                s.flag = j.contains("revive") && boolean(j["revive"], "revive");
                s.video = j.contains("video") && boolean(j["video"], "video");
                break;
        }
        return s;
    }

    std::string file;
    // Directory of the scenario file, the second place resolve() looks for a layout.
    fs::path baseDir;
    // The part being read, such as field "seed" or steps[3] (drag). The index counts from 0.
    std::string where;
};

}  // namespace

// Parses the text and checks it in one call; both kinds of failure come out as BadScenario.
// baseDir matters only for finding layout files, and file is stored as a name, not opened.
Scenario parseScenarioText(const std::string& text, const std::string& file, const std::string& baseDir) {
    OrderedJson root;
    try {
        root = OrderedJson::parse(text, nullptr, true, true);
    } catch (const OrderedJson::parse_error& e) {
        std::string what = e.what();
        // Library messages start with a tag such as "[json.exception.parse_error.101] ". The text
        // after the first "] " is kept, and a message without one is used whole.
        if (auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
        throw BadScenario{"the file", "is not JSON: " + what};
    } catch (const OrderedJson::out_of_range& e) {
        // A number too large for a double ("1e999"): the library refuses it while reading.
        std::string what = e.what();
        if (auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
        throw BadScenario{"the file", "has a number out of range: " + what};
    }
    return Parser(file, fs::path(baseDir)).parse(root);
}

Scenario loadScenario(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BadScenario{"the file", "cannot be read"};
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Layouts are looked for beside the scenario: "tests/a.json" gives the base "tests". A bare
    // "a.json" gives an empty base, and joining that with a layout name leaves the name as it is.
    return parseScenarioText(buffer.str(), file, fs::path(file).parent_path().string());
}

// Writes an ads step's JSON over the current settings, leaving whatever it does not name, so
// successive steps add up. It does no checks of its own: j must have passed parseAds, because get
// throws on a value of another type.
void applyAds(const OrderedJson& j, AdsSettings& a) {
    // One lambda serves both networks; "app_open" needs no special case for the primary one, since
    // the parser has already refused it there.
    auto network = [](const OrderedJson& n, NetworkAds& out) {
        if (n.contains("interstitial")) out.interstitial = n["interstitial"].get<bool>();
        if (n.contains("rewarded")) out.rewarded = n["rewarded"].get<bool>();
        if (n.contains("banner")) out.banner = n["banner"].get<bool>();
        if (n.contains("app_open")) out.appOpen = n["app_open"].get<bool>();
    };
    if (j.contains("primary")) network(j["primary"], a.primary);
    if (j.contains("secondary")) network(j["secondary"], a.secondary);
    if (j.contains("reward")) a.reward = j["reward"].get<std::string>();
}

}  // namespace app
