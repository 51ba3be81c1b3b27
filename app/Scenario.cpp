// The scenario runner: reads and checks a whole scenario file before anything runs, launches the
// game on fake platform services with a durable store, plays the steps frame by frame and writes
// the transcript. Every source of variation (seed, frame time, clock, device, store) comes from the
// file, so the same file always gives the same transcript.
#include "app/Scenario.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/Args.h"
#include "app/Paths.h"
#include "app/Transcript.h"
#include "engine/Ads.h"
#include "engine/Animator.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/Services.h"
#include "engine/SqliteStore.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "flow/LevelProperties.h"
#include "monetization/AdsManager.h"
#include "session/Game.h"
#include "session/GameTypes.h"
#include "shared/GameData.h"

using namespace engine;
namespace fs = std::filesystem;

namespace app {

namespace {

constexpr double kMaxSeconds = 86400.0;  // longest wait, drag or timeout: a day of game time
constexpr double kDefaultTimeout = 60.0;
constexpr double kTolerance = 1e-4;

// A problem in the scenario file: where (a field or a step) and what.
struct BadScenario {
    std::string where;
    std::string problem;
};

struct NetworkAds {
    bool interstitial = true;
    bool rewarded = true;
    bool banner = true;
    bool appOpen = true;
};

// What the simulated ad networks have in stock, and how a viewer treats a rewarded ad.
struct AdsSettings {
    NetworkAds primary;
    NetworkAds secondary;
    std::string reward = "earn";
};

struct DeviceSettings {
    DeviceSettings() { profile.systemMemoryMB = 8192; }
    DeviceProfile profile;
    int screenWidth = 1080;
    int screenHeight = 1920;
};

struct RemoteSettings {
    bool ready = false;
    std::map<std::string, std::string> values;
};

struct Layout {
    std::string file;
    Json tree;
};

struct ClockChange {
    bool relative = false;
    int64_t ticks = 0;
    DateTime absolute;
};

enum class StepKind {
    Wait,
    WaitUntil,
    Press,
    Release,
    Drag,
    Tap,
    Button,
    Click,
    Key,
    Clock,
    Network,
    Ads,
    LowMemory,
    Foreground,
    Relaunch,
    Dump,
    Expect,
    AddScore,
    Store,
    Call,
    Fail,
    TempCoins,
    AdRequest
};

struct StepInfo {
    const char* name;
    StepKind kind;
    std::vector<std::string> modifiers;
};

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

struct Step {
    StepKind kind = StepKind::Wait;
    std::string name;
    double seconds = 0;
    double timeout = kDefaultTimeout;
    double amount = 0;
    Vec2 point;
    bool flag = false;  // network, foreground; revive for fail
    bool video = false;
    std::string text;  // condition, path, call, key, dump kind
    std::string path;  // object dumps
    ClockChange clock;
    OrderedJson json;  // expectations, ad changes
    std::vector<std::pair<std::string, StoreValue>> store;
};

struct Scenario {
    std::string file;
    uint64_t seed = 1;
    double frame = 1.0 / 60.0;
    DateTime clock = *DateTime::make(2024, 3, 1, 12, 0, 0);
    std::optional<std::string> dataDir;
    std::vector<std::pair<std::string, StoreValue>> store;
    DeviceSettings device;
    RemoteSettings remote;
    AdsSettings ads;
    std::map<std::string, std::vector<Layout>> levels;
    bool startInGameplay = false;
    std::vector<Step> steps;
};

std::string shortText(const OrderedJson& j) {
    std::string s = j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

std::optional<DateTime> parseAbsoluteClock(const std::string& text) {
    static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$)");
    std::smatch m;
    if (!std::regex_match(text, m, pattern)) return std::nullopt;
    auto field = [&](size_t i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
    int ms = 0;
    if (m[7].matched) {
        std::string digits = m[7].str();
        digits.resize(3, '0');
        ms = std::stoi(digits);
    }
    return DateTime::make(field(1), field(2), field(3), field(4), field(5), field(6), ms);
}

// "+8h", "-30m", "+1d12h", "+1.5s", "+250ms" as ticks.
std::optional<int64_t> parseRelativeClock(const std::string& text) {
    static const std::regex whole(R"(^[+-]((\d+(\.\d+)?)(ms|d|h|m|s))+$)");
    static const std::regex part(R"((\d+(?:\.\d+)?)(ms|d|h|m|s))");
    if (!std::regex_match(text, whole)) return std::nullopt;
    double ticks = 0;
    for (auto it = std::sregex_iterator(text.begin() + 1, text.end(), part); it != std::sregex_iterator(); ++it) {
        double value = std::stod((*it)[1].str());
        std::string unit = (*it)[2].str();
        double perUnit = unit == "d"   ? static_cast<double>(DateTime::kTicksPerDay)
                         : unit == "h" ? 3600.0 * DateTime::kTicksPerSecond
                         : unit == "m" ? 60.0 * DateTime::kTicksPerSecond
                         : unit == "s" ? static_cast<double>(DateTime::kTicksPerSecond)
                                       : static_cast<double>(DateTime::kTicksPerMillisecond);
        ticks += value * perUnit;
    }
    if (ticks > static_cast<double>(DateTime::kMaxTicks)) return std::nullopt;
    int64_t n = std::llround(ticks);
    return text[0] == '-' ? -n : n;
}

class Parser {
public:
    Parser(std::string file, fs::path baseDir) : file(std::move(file)), baseDir(std::move(baseDir)) {}

    Scenario parse(const OrderedJson& root) {
        Scenario sc;
        sc.file = file;
        where = "the file";
        if (!root.is_object()) fail("expected an object of fields, got " + shortText(root));
        static const std::vector<std::string> known{"seed",   "frame", "clock",  "data_dir", "store", "device",
                                                    "remote", "ads",   "levels", "start",    "steps"};
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& key = it.key();
            if (!key.empty() && key[0] == '$') continue;
            if (std::find(known.begin(), known.end(), key) == known.end()) {
                where = "field \"" + key + "\"";
                fail(
                    "unknown field (expected one of seed, frame, clock, data_dir, store, device, remote, ads, "
                    "levels, start, steps)");
            }
        }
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
        if (auto* j = field("frame")) sc.frame = number(*j, "a frame time in seconds", 1e-4, 1.0);
        if (auto* j = field("clock")) {
            auto t = j->is_string() ? parseAbsoluteClock(j->get<std::string>()) : std::nullopt;
            if (!t) fail("expected a local time \"YYYY-MM-DDTHH:MM:SS\", got " + shortText(*j));
            sc.clock = *t;
        }
        if (auto* j = field("data_dir")) {
            if (j->is_string() && !j->get<std::string>().empty())
                sc.dataDir = j->get<std::string>();
            else if (!j->is_null())
                fail("expected a directory or null, got " + shortText(*j));
        }
        if (auto* j = field("store")) sc.store = parseStore(*j);
        if (auto* j = field("device")) parseDevice(*j, sc.device);
        if (auto* j = field("remote")) parseRemote(*j, sc.remote);
        if (auto* j = field("ads")) parseAds(*j, sc.ads);
        if (auto* j = field("levels")) parseLevels(*j, sc);
        if (auto* j = field("start")) {
            std::string s = j->is_string() ? j->get<std::string>() : "";
            if (s != "splash" && s != "gameplay") fail("expected \"splash\" or \"gameplay\", got " + shortText(*j));
            sc.startInGameplay = s == "gameplay";
        }
        if (auto* j = field("steps")) {
            if (!j->is_array()) fail("expected a list of steps, got " + shortText(*j));
            for (size_t i = 0; i < j->size(); ++i) sc.steps.push_back(parseStep((*j)[i], i, sc.frame));
        }
        return sc;
    }

private:
    [[noreturn]] void fail(const std::string& problem) const { throw BadScenario{where, problem}; }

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

    std::string text(const OrderedJson& j, const std::string& what) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail("expected " + what + ", got " + shortText(j));
        return j.get<std::string>();
    }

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

    void parseDevice(const OrderedJson& j, DeviceSettings& d) const {
        onlyKeys(j, {"memory_mb", "cpus", "battery", "charging", "online", "language", "screen"},
                 "an object of device facts");
        if (j.contains("memory_mb"))
            d.profile.systemMemoryMB = static_cast<int>(wholeNumber(j["memory_mb"], "memory_mb", 1, 1 << 20));
        if (j.contains("cpus")) d.profile.processorCount = static_cast<int>(wholeNumber(j["cpus"], "cpus", 1, 1024));
        if (j.contains("battery")) {
            d.profile.batteryLevel = static_cast<float>(number(j["battery"], "a battery level", 0, 1));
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
        r.ready = j.contains("ready") ? boolean(j["ready"], "ready") : true;
        if (!j.contains("values")) return;
        const OrderedJson& values = j["values"];
        if (!values.is_object()) fail("values: expected an object of keys and texts, got " + shortText(values));
        for (auto it = values.begin(); it != values.end(); ++it) {
            const OrderedJson& v = it.value();
            if (v.is_string())
                r.values[it.key()] = v.get<std::string>();
            else if (v.is_number() || v.is_boolean())
                r.values[it.key()] = v.dump();
            else
                fail("values: key \"" + it.key() + "\": expected a text, got " + shortText(v));
        }
    }

    void parseNetwork(const OrderedJson& j, NetworkAds& n, bool hasAppOpen, const std::string& name) const {
        std::vector<std::string> keys{"interstitial", "rewarded", "banner"};
        if (hasAppOpen) keys.push_back("app_open");
        onlyKeys(j, keys, name + ": an object of ad kinds and readiness");
        if (j.contains("interstitial")) n.interstitial = boolean(j["interstitial"], name + ".interstitial");
        if (j.contains("rewarded")) n.rewarded = boolean(j["rewarded"], name + ".rewarded");
        if (j.contains("banner")) n.banner = boolean(j["banner"], name + ".banner");
        if (j.contains("app_open")) n.appOpen = boolean(j["app_open"], name + ".app_open");
    }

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
        if (!tree || !checkObjectTreeShape(*tree, name, errors)) fail("layout file " + errors.text());
        const Json& objects = (*tree)["objects"];
        if (objects.size() != 1) fail("layout file \"" + name + "\": expected one root object (the level)");
        const Json& root = objects[0];
        bool hasLevel = root.contains("prefab");
        if (root.contains("components") && root["components"].is_array())
            for (const Json& c : root["components"])
                if (c.is_object() && c.value("$type", "") == "LevelProperties") hasLevel = true;
        if (!hasLevel) fail("layout file \"" + name + "\": the root object has no LevelProperties component");
        return {name, *tree};
    }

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
        if (x < 0 || x > 1 || y < 0 || y > 1) fail("the point " + shortText(j) + " is off the screen (0..1)");
        return {static_cast<float>(x), static_cast<float>(y)};
    }

    void checkExpectKey(const std::string& key) const {
        auto fieldAfter = [&](const std::string& prefix) {
            return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
        };
        if (fieldAfter("run.") || fieldAfter("store.") || fieldAfter("ads.")) return;
        if (fieldAfter("anim:")) {
            std::string rest = key.substr(5);
            size_t slash = rest.rfind('/');
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) return;
            fail("\"" + key + "\": expected anim:PATH.PARAMETER");
        }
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
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) return;
            fail("\"" + key + "\": expected object:PATH.active or object:PATH.Component.field");
        }
        fail("\"" + key +
             "\": expected a key run.FIELD, store.KEY, object:PATH.FIELD, material:PATH.FIELD or count:EVENT");
    }

    Step parseStep(const OrderedJson& j, size_t index, double frame) {
        where = "steps[" + std::to_string(index) + "]";
        if (!j.is_object()) fail("expected a step object, got " + shortText(j));
        const StepInfo* info = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.key().empty() && it.key()[0] == '$') continue;
            for (auto& k : stepKinds())
                if (it.key() == k.name) {
                    if (info)
                        fail("two step kinds in one step: \"" + std::string(info->name) + "\" and \"" + k.name + "\"");
                    info = &k;
                }
        }
        if (!info) {
            std::string list, unknown;
            for (auto& k : stepKinds()) list += (list.empty() ? "" : ", ") + std::string(k.name);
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
        const OrderedJson& v = j[info->name];
        switch (s.kind) {
            case StepKind::Wait:
                s.seconds = number(v, "a number of seconds", 0, kMaxSeconds);
                break;
            case StepKind::WaitUntil: {
                s.text = text(v, "a condition");
                bool known = s.text == "result" || s.text == "finish" || s.text == "running" ||
                             (s.text.rfind("panel:", 0) == 0 && s.text.size() > 6) ||
                             (s.text.rfind("scene:", 0) == 0 && s.text.size() > 6);
                if (!known)
                    fail("unknown condition \"" + s.text +
                         "\" (expected result, finish, running, panel:NAME or scene:NAME)");
                if (j.contains("timeout")) s.timeout = number(j["timeout"], "a timeout in seconds", 0, kMaxSeconds);
                break;
            }
            case StepKind::Press:
            case StepKind::Tap:
                s.point = point(v);
                break;
            case StepKind::Release:
            case StepKind::LowMemory:
            case StepKind::Relaunch:
                if (v != true) fail("expected true, got " + shortText(v));
                break;
            case StepKind::Drag:
                s.amount = number(v, "a fraction of the screen width", -1, 1);
                s.seconds = j.contains("seconds") ? number(j["seconds"], "a number of seconds", 0, kMaxSeconds) : frame;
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
                AdsSettings check;
                parseAds(v, check);
                s.json = v;
                break;
            }
            case StepKind::Dump: {
                s.text = text(v, "a dump kind");
                if (s.text != "store" && s.text != "run" && s.text != "object" && s.text != "buttons" &&
                    s.text != "platform" && s.text != "ads")
                    fail("unknown dump \"" + s.text + "\" (expected store, run, object, buttons, platform or ads)");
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
                s.amount = static_cast<double>(wholeNumber(v, "temp_coins", 0, 1000000));
                break;
            case StepKind::AdRequest:
                s.text = text(v, "an ad kind");
                if (s.text != "interstitial" && s.text != "rewarded")
                    fail("unknown ad kind " + shortText(v) + " (expected interstitial or rewarded)");
                if (!j.contains("placement")) fail("an ad request needs a \"placement\"");
                if (!j["placement"].is_string()) fail("placement: expected a text, got " + shortText(j["placement"]));
                s.path = j["placement"].get<std::string>();
                s.flag = j.contains("fails") && boolean(j["fails"], "fails");
                if (s.flag && s.text != "rewarded") fail("\"fails\" belongs to rewarded requests only");
                break;
            case StepKind::Fail:
                if (!v.is_string()) fail("expected the fail reason, got " + shortText(v));
                s.text = v.get<std::string>();
                s.flag = j.contains("revive") && boolean(j["revive"], "revive");
                s.video = j.contains("video") && boolean(j["video"], "video");
                break;
        }
        return s;
    }

    std::string file;
    fs::path baseDir;
    std::string where;
};

// Parses the file; a BadScenario names what is wrong.
Scenario loadScenario(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw BadScenario{"the file", "cannot be read"};
    std::stringstream buffer;
    buffer << in.rdbuf();
    OrderedJson root;
    try {
        root = OrderedJson::parse(buffer.str(), nullptr, true, true);
    } catch (const OrderedJson::parse_error& e) {
        std::string what = e.what();
        if (auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
        throw BadScenario{"the file", "is not JSON: " + what};
    }
    fs::path base = fs::path(file).parent_path();
    return Parser(file, base).parse(root);
}

void applyAds(const OrderedJson& j, AdsSettings& a) {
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

OrderedJson navigate(OrderedJson value, const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (value.is_object() && value.contains(segment)) {
            value = OrderedJson(value[segment]);
        } else if (value.is_array() && !segment.empty() &&
                   segment.find_first_not_of("0123456789") == std::string::npos && std::stoul(segment) < value.size()) {
            value = OrderedJson(value[std::stoul(segment)]);
        } else {
            return OrderedJson();
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return value;
}

// Writes a material's fields for an expectation: assets by name, nothing else refers out of it.
class MaterialDumpContext : public ReflectContext {
public:
    Object* resolveObject(const Json&) override { return nullptr; }
    Component* resolveComponent(const Json&, const std::string&) override { return nullptr; }
    Trackable* resolveAsset(const Json&, const std::string&) override { return nullptr; }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable* a, const std::string&) override {
        auto* asset = dynamic_cast<const AssetObject*>(a);
        return asset ? Json(asset->name) : Json();
    }
    std::string componentTypeName(const std::type_info&) override { return {}; }
    void error(const std::string&) override {}
};

// What the first renderer on the object draws in its first slot: its own copy once it has one (a
// repainted piece), else the shared asset. Null without an object, a renderer or a material.
OrderedJson drawnMaterialAt(World& world, const std::string& path) {
    Object* o = findObjectByPath(world, path);
    Renderer* r = o ? o->getComponent<Renderer>() : nullptr;
    Material* m = r && r->materialCount() > 0 ? r->drawnMaterial(0) : nullptr;
    if (!m) return OrderedJson();
    MaterialDumpContext ctx;
    OrderedJson out = OrderedJson::parse(writeFields(*m, ctx).dump());
    out["name"] = m->name;
    return out;
}

// Numbers within the tolerance, lists element by element, objects on the keys the expectation names.
// {"$one_of": [a, b, ...]}: any of the listed values, for outcomes a seed picks from a known set.
bool isOneOf(const OrderedJson& expected) {
    return expected.is_object() && expected.size() == 1 && expected.contains("$one_of") &&
           expected["$one_of"].is_array();
}

bool matches(const OrderedJson& expected, const OrderedJson& actual) {
    if (isOneOf(expected)) {
        for (const OrderedJson& option : expected["$one_of"])
            if (matches(option, actual)) return true;
        return false;
    }
    if (expected.is_number() && actual.is_number() && !expected.is_boolean()) {
        double e = expected.get<double>(), a = actual.get<double>();
        return std::fabs(e - a) <= kTolerance * std::max(1.0, std::fabs(e));
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!matches(expected[i], actual[i])) return false;
        return true;
    }
    if (expected.is_object() && actual.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !matches(it.value(), actual[it.key()])) return false;
        return true;
    }
    return expected == actual;
}

// A directory that lives as long as the run.
class TempDir {
public:
    TempDir() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "aisle-scenario-XXXXXX").string();
        if (ec) pattern = "/tmp/aisle-scenario-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) dir = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

// Whatever the level lists were, the hook is gone once the run ends.
struct LevelOverrideGuard {
    explicit LevelOverrideGuard(std::function<void(GameManager&)> fn) {
        GameManager::LevelListOverride = std::move(fn);
    }
    ~LevelOverrideGuard() { GameManager::LevelListOverride = nullptr; }
    LevelOverrideGuard(const LevelOverrideGuard&) = delete;
    LevelOverrideGuard& operator=(const LevelOverrideGuard&) = delete;
};

class Runner {
public:
    Runner(Scenario scenario, std::string contentRoot, std::string dataDir, Transcript& transcript)
        : sc(std::move(scenario)),
          contentRoot(std::move(contentRoot)),
          dataDir(std::move(dataDir)),
          transcript(transcript),
          clock(sc.clock) {}

    // 0 or 1; nullopt with `error` set when the game could not be launched.
    std::optional<int> run(std::string& error) {
        LevelOverrideGuard guard([this](GameManager& gm) { replaceLevels(gm); });
        if (!launch(error)) return std::nullopt;
        for (const Step& step : sc.steps) {
            if (!runStep(step, error)) return std::nullopt;
            flush();
        }
        transcript.write(now(), {{"dump", "run"}, {"data", dumpRun(world())}});
        transcript.write(now(), {{"dump", "store"}, {"data", dumpStore(world().store())}});
        // Whatever the world says while it is taken down comes after the closing dumps; it is dropped.
        events.detach();
        game.reset();
        return status;
    }

private:
    World& world() { return game->world(); }
    double now() const { return offset + (game ? game->world().time().unscaledTime() : 0.0); }
    void flush() { events.flush(now(), transcript); }
    void frame() {
        game->step(static_cast<float>(sc.frame));
        flush();
    }
    long long framesFor(double seconds) const {
        if (seconds <= 0) return 0;
        return std::max<long long>(1, std::llround(seconds / sc.frame));
    }
    Vec2 screenPoint(Vec2 fraction) {
        Vec2 screen = world().system<UISystem>().screenSize();
        return {fraction.x * screen.x, fraction.y * screen.y};
    }
    void failedLine(const std::string& kind, const OrderedJson& what, const std::string& reason) {
        transcript.write(now(), {{kind + "_failed", what}, {"reason", reason}});
    }

    bool launch(std::string& error) {
        GameOptions options;
        options.contentRoot = contentRoot;
        options.dataDir = dataDir;
        options.seed = sc.seed;
        options.startScene = sc.startInGameplay ? "GamePlay" : "";
        options.screenWidth = sc.device.screenWidth;
        options.screenHeight = sc.device.screenHeight;
        options.prepare = [this](World& w) {
            events.attachLog(w);
            auto& platform = w.system<Platform>();
            if (FakeDevice* d = platform.fakeDevice()) d->profile = sc.device.profile;
            if (FakeWallClock* c = platform.fakeWallClock()) c->set(clock);
            FakeRemoteConfig& r = w.system<Services>().useFakeRemoteConfig();
            r.isReady = sc.remote.ready;
            r.values = sc.remote.values;
            stockAds(w);
        };
        pressed = false;
        game = Game::create(options, error);
        if (!game) {
            events.detach();
            return false;
        }
        events.attachScenes(world());
        // Starting in the gameplay scene stands for a launch whose splash already started the ads.
        if (sc.startInGameplay)
            if (AdsManager* ads = AdsManager::Instance.get()) ads->Initialize_AdNetworks();
        flush();
        return true;
    }

    OrderedJson adsDump() {
        AdsManager* ads = AdsManager::Instance.get();
        return ads ? OrderedJson::parse(ads->state().dump()) : OrderedJson();
    }

    // An ad request as game code makes it: interstitials through the interval gate; a rewarded
    // request whose reward writes a log line, or fails when asked to.
    void requestAd(const Step& s) {
        if (s.text == "interstitial") return AdsIntervalManager::ShowInterstitial(s.path);
        AdsManager* ads = AdsManager::Instance.get();
        if (!ads) return failedLine("ad", s.text, "there is no ad facade");
        World* w = &world();
        std::string placement = s.path;
        if (s.flag)
            ads->ShowRewarded([] { throw std::runtime_error("the reward could not be granted"); }, placement);
        else
            ads->ShowRewarded([w, placement] { w->log().debug("granted: " + placement); }, placement);
    }

    // The simulated ad networks stock what the scenario says, from now on.
    void stockAds(World& w) {
        auto stock = [&](const NetworkAds& n) {
            SimulatedAdStock s;
            s.banner = n.banner;
            s.interstitial = n.interstitial;
            s.rewarded = n.rewarded;
            s.appOpen = n.appOpen;
            s.earnReward = sc.ads.reward == "earn";
            return s;
        };
        auto& networks = w.system<AdNetworks>();
        if (SimulatedAdNetwork* p = networks.simulatedPrimary()) p->setStock(stock(sc.ads.primary));
        if (SimulatedAdNetwork* p = networks.simulatedSecondary()) p->setStock(stock(sc.ads.secondary));
    }

    // The process ends as a quit would: the application goes to the background, then it is gone.
    void quit() {
        world().system<Platform>().goToBackground();
        flush();
        if (FakeWallClock* c = world().system<Platform>().fakeWallClock()) clock = c->now();
        offset = now();
        events.detach();
        game.reset();
    }

    void replaceLevels(GameManager& gm) {
        for (auto& [theme, layouts] : sc.levels) {
            auto& list = theme == "Chinese"  ? gm.Chinese_Levels
                         : theme == "Indian" ? gm.Indian_Levels
                                             : gm.Scenerio1_Levels;
            Object* parent = nullptr;
            for (auto& level : list)
                if (level) {
                    if (!parent) parent = level->parent();
                    level->setActive(false);
                }
            if (!parent) parent = &gm.object();
            std::vector<Ref<Object>> replaced;
            for (const Layout& layout : layouts) {
                ContentErrors errors;
                auto roots = buildObjectTree(gm.world(), layout.tree, layout.file, errors, parent);
                Object* root = roots.empty() ? nullptr : roots.front();
                if (root && !root->getComponent<LevelProperties>())
                    gm.world().log().error("layout \"" + layout.file + "\": its root has no LevelProperties");
                replaced.emplace_back(root);
            }
            list = std::move(replaced);
        }
    }

    bool condition(const std::string& c) {
        GameManager* gm = GameManager::instane.get();
        if (c == "result") return resultShown(world());
        if (c == "finish") return gm && gm->Isfinished;
        if (c == "running") return gm && gm->CanMove;
        if (c.rfind("panel:", 0) == 0) return panelShown(world(), c.substr(6));
        return world().activeScene().name() == c.substr(6);
    }

    // anim:PATH.PARAMETER: a bool, float or int parameter of the object's first animator; null when
    // there is no such object, animator or parameter (a trigger has no value to compare).
    OrderedJson animatorParameter(const std::string& rest) {
        size_t slash = rest.rfind('/');
        size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
        Object* o = findObjectByPath(world(), rest.substr(0, dot));
        Animator* a = o ? o->getComponent<Animator>() : nullptr;
        std::string name = rest.substr(dot + 1);
        const AnimatorParameter* p = a && a->controller ? a->controller->findParameter(name) : nullptr;
        if (!p) return OrderedJson();
        switch (p->type) {
            case AnimatorParameterType::Bool:
                return a->getBool(name);
            case AnimatorParameterType::Float:
                return a->getFloat(name);
            case AnimatorParameterType::Int:
                return a->getInteger(name);
            case AnimatorParameterType::Trigger:
                break;
        }
        return OrderedJson();
    }

    OrderedJson actualValue(const std::string& key) {
        if (key.rfind("run.", 0) == 0) return navigate(dumpRun(world()), key.substr(4));
        if (key.rfind("ads.", 0) == 0) return navigate(adsDump(), key.substr(4));
        if (key.rfind("count:", 0) == 0) {
            std::string rest = key.substr(6);
            size_t colon = rest.find(':');
            return transcript.countEvents(rest.substr(0, colon),
                                          colon == std::string::npos ? "" : rest.substr(colon + 1));
        }
        if (key.rfind("material:", 0) == 0) {
            std::string rest = key.substr(9);
            size_t slash = rest.rfind('/');
            size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
            return navigate(drawnMaterialAt(world(), rest.substr(0, dot)), rest.substr(dot + 1));
        }
        if (key.rfind("anim:", 0) == 0) return animatorParameter(key.substr(5));
        if (key.rfind("store.", 0) == 0) {
            OrderedJson store = dumpStore(world().store());
            std::string name = key.substr(6);
            return store.contains(name) ? OrderedJson(store[name]) : OrderedJson();
        }
        std::string rest = key.substr(7);
        size_t slash = rest.rfind('/');
        size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
        OrderedJson dump = dumpObjectAt(world(), rest.substr(0, dot));
        if (dump.is_null()) return dump;
        std::string field = rest.substr(dot + 1);
        std::string first = field.substr(0, field.find('.'));
        if (first != "components" && dump.contains(first)) return navigate(dump, field);
        // Component.field: the first component of that type, or Type[n] for the n-th.
        std::string type = first, after = field.size() > first.size() ? field.substr(first.size() + 1) : "";
        size_t nth = 0;
        static const std::regex indexed(R"(^(.+)\[(\d+)\]$)");
        std::smatch m;
        if (std::regex_match(first, m, indexed)) {
            type = m[1].str();
            nth = std::stoul(m[2].str());
        }
        for (const OrderedJson& c : dump["components"]) {
            if (c.value("type", "") != type || nth-- > 0) continue;
            if (after.empty()) return c;
            OrderedJson inFields = navigate(c["fields"], after);
            if (!inFields.is_null() || c["fields"].contains(after.substr(0, after.find('.')))) return inFields;
            return navigate(c, after);
        }
        return OrderedJson();
    }

    void expect(const OrderedJson& expectations) {
        for (auto it = expectations.begin(); it != expectations.end(); ++it) {
            OrderedJson actual = tidyNumbers(actualValue(it.key()));
            // A stored key compares by its value unless the expectation spells out {"type", "value"}.
            if (it.key().rfind("store.", 0) == 0 && actual.is_object() &&
                (!it.value().is_object() || isOneOf(it.value())))
                actual = OrderedJson(actual["value"]);
            if (matches(it.value(), actual)) continue;
            transcript.write(now(), {{"expect_failed", it.key()}, {"expected", it.value()}, {"actual", actual}});
            status = 1;
        }
    }

    OrderedJson platformDump() {
        auto& platform = world().system<Platform>();
        const DeviceProfile& p = sc.device.profile;
        auto network = [](const NetworkAds& n, bool appOpen) {
            OrderedJson j = {{"interstitial", n.interstitial}, {"rewarded", n.rewarded}, {"banner", n.banner}};
            if (appOpen) j["app_open"] = n.appOpen;
            return j;
        };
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
        else {
            line["path"] = s.path;
            line["data"] = dumpObjectAt(world(), s.path);
        }
        transcript.write(now(), line);
    }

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
        if (!runNamedCall(*source, operation))
            failedLine("call", operation, "unknown operation, or no component of its type in the scene");
    }

    void button(const std::string& path) {
        Object* o = findObjectByPath(world(), path);
        if (!o) return failedLine("button", path, "no object at \"" + path + "\"");
        Selectable* control = o->getComponent<Selectable>();
        if (!control) return failedLine("button", path, o->path() + " has no button or toggle");
        std::string why;
        if (!world().system<UISystem>().clickButton(*control, &why)) failedLine("button", path, why);
    }

    bool runStep(const Step& s, std::string& error) {
        auto& input = world().system<Input>();
        switch (s.kind) {
            case StepKind::Wait:
                for (long long i = framesFor(s.seconds); i > 0; --i) frame();
                break;
            case StepKind::WaitUntil: {
                long long left = framesFor(s.timeout);
                while (!condition(s.text)) {
                    if (left-- <= 0) {
                        transcript.write(now(), {{"expect_failed", "wait_until:" + s.text},
                                                 {"expected", true},
                                                 {"actual", false},
                                                 {"timeout", s.timeout}});
                        status = 1;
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
                pointer = screenPoint(s.point);
                input.pointerDown(0, pointer);
                pressed = true;
                break;
            case StepKind::Release:
                if (!pressed) {
                    failedLine("release", 0, "the pointer is not pressed");
                    break;
                }
                input.pointerUp(0, pointer);
                pressed = false;
                break;
            case StepKind::Tap: {
                if (pressed) {
                    failedLine("tap", 0, "the pointer is already pressed");
                    break;
                }
                Vec2 at = screenPoint(s.point);
                input.pointerDown(0, at);
                input.pointerUp(0, at);
                break;
            }
            case StepKind::Drag: {
                long long n = std::max<long long>(1, framesFor(s.seconds));
                if (!pressed) {
                    failedLine("drag", 0, "the pointer is not pressed");
                    for (long long i = 0; i < n; ++i) frame();
                    break;
                }
                Vec2 from = pointer;
                float dx = static_cast<float>(s.amount) * world().system<UISystem>().screenSize().x;
                for (long long i = 1; i <= n; ++i) {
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
                if (FakeWallClock* c = world().system<Platform>().fakeWallClock()) {
                    if (s.clock.relative)
                        c->advanceTicks(s.clock.ticks);
                    else
                        c->set(s.clock.absolute);
                }
                break;
            case StepKind::Network:
                sc.device.profile.internetReachability =
                    s.flag ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
                if (FakeDevice* d = world().system<Platform>().fakeDevice())
                    d->profile.internetReachability = sc.device.profile.internetReachability;
                break;
            case StepKind::Ads:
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
                    if (!platform.paused() && platform.focused()) platform.goToBackground();
                    platform.returnToForeground();
                }
                break;
            }
            case StepKind::Relaunch:
                quit();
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
    Transcript& transcript;
    DateTime clock;
    double offset = 0;
    int status = 0;
    bool pressed = false;
    Vec2 pointer;
    EventCollector events;
    std::unique_ptr<Game> game;  // after the collector: it goes first
};

const std::vector<OptionSpec>& scenarioOptions() {
    static const std::vector<OptionSpec> optionList{
        {"out", true, "write the transcript to this file (default: standard output)"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"help", false, "show this help"},
    };
    return optionList;
}

bool writeStore(const std::string& dir, const std::vector<std::pair<std::string, StoreValue>>& entries,
                std::string& error) {
    Log log;
    auto store = SqliteStore::open(dir, &log);
    if (!store->persistent()) {
        error = "the store in \"" + dir + "\" cannot be used" +
                (log.lines().empty() ? std::string() : ": " + log.lines().back().text);
        return false;
    }
    for (const auto& [key, value] : entries) {
        if (auto* i = std::get_if<int>(&value))
            store->setInt(key, *i);
        else if (auto* f = std::get_if<float>(&value))
            store->setFloat(key, *f);
        else
            store->setString(key, std::get<std::string>(value));
    }
    store->save();
    return true;
}

}  // namespace

std::string scenarioHelp() {
    return "usage: aisle scenario FILE [options]\n\nPlays the scripted session in FILE and writes its transcript, one "
           "JSON "
           "object per line.\nExit status: 0 the script ran to its end, 1 an expectation failed, 2 a bad scenario "
           "file.\nThe file format is described in docs/scenarios.md.\n\noptions:\n" +
           formatOptions(scenarioOptions());
}

int runScenarioCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle scenario", args, scenarioOptions(), scenarioHelp(), out, err, parsed))
        return *done;
    std::string error;
    if (parsed.positional.size() != 1) {
        err << "aisle scenario: expected one scenario file\n" << scenarioHelp();
        return 2;
    }
    const std::string file = parsed.positional.front();

    Scenario scenario;
    try {
        scenario = loadScenario(file);
    } catch (const BadScenario& bad) {
        err << "aisle scenario: " << file << ": " << bad.where << ": " << bad.problem << "\n";
        return 2;
    }

    auto contentRoot = contentRootOption(parsed, "aisle scenario", err);
    if (!contentRoot) return 2;

    std::optional<TempDir> temp;
    std::string dataDir;
    if (scenario.dataDir) {
        dataDir = *scenario.dataDir;
    } else {
        temp.emplace();
        dataDir = temp->path();
        if (dataDir.empty()) {
            err << "aisle scenario: no temporary directory for the store can be made\n";
            return 2;
        }
    }
    if (!writeStore(dataDir, scenario.store, error)) {
        err << "aisle scenario: " << file << ": field \"data_dir\": " << error << "\n";
        return 2;
    }

    std::ofstream outFile;
    std::string outPath = parsed.get("out");
    if (!outPath.empty()) {
        std::error_code ec;
        fs::path parent = fs::path(outPath).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        outFile.open(outPath, std::ios::binary | std::ios::trunc);
        if (!outFile) {
            err << "aisle scenario: cannot write \"" << outPath << "\"\n";
            return 2;
        }
    }
    Transcript transcript(outPath.empty() ? out : outFile);
    Runner runner(std::move(scenario), *contentRoot, dataDir, transcript);
    auto status = runner.run(error);
    if (!status) {
        err << "aisle scenario: " << file << ": the game cannot be launched: " << error << "\n";
        if (!outPath.empty()) {
            outFile.close();
            std::error_code ec;
            fs::remove(outPath, ec);
        }
        return 2;
    }
    return *status;
}

}  // namespace app
