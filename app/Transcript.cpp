// Transcript lines, the per-frame event collection and the dumps of the scenario runner.
#include "app/Transcript.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/EndingReport.h"
#include "engine/Audio.h"
#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Scenes.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"
#include "shared/GameData.h"

using namespace engine;

namespace app {

namespace {

// Rounds to six significant digits by printing and reading back: 0.1f widened to double becomes
// 0.1 again, and 1234567.8 becomes 1234570. Infinity and NaN, which JSON cannot hold, turn into 0,
// as does anything smaller than 0.00001 in size, so tiny leftovers of float arithmetic do not
// show.
double roundSignificant(double v) {
    if (!std::isfinite(v)) return 0.0;
    if (std::fabs(v) < 1e-5) return 0.0;
    // The longest result of this format, such as -1.23457e-308, takes 13 characters, so it cannot
    // be cut off.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return std::strtod(buffer, nullptr);
}

// Goes through text because the two JSON types differ; the keys keep the order in which `j` writes
// them.
OrderedJson toOrdered(const Json& j) { return OrderedJson::parse(j.dump()); }

OrderedJson vec3(const Vec3& v) { return OrderedJson::array({v.x, v.y, v.z}); }

// The controller's panels, in the order the controller declares them.
struct PanelField {
    // The name serves as the key in the run dump and as the name panelShown compares. The member
    // pointer lets one fixed table read the panel from whichever controller is current.
    const char* name;
    Ref<Object> GameManager::*member;
};
// The order here is the order of the keys in each run dump, so moving an entry changes the
// transcripts.
const std::vector<PanelField>& panelFields() {
    static const std::vector<PanelField> fields{
        {"MainMenu", &GameManager::MainMenu},
        {"MainPanel2", &GameManager::MainPanel2},
        {"GamePlayScreen", &GameManager::GamePlayScreen},
        {"CompleteScreen", &GameManager::CompleteScreen},
        {"FailScreen", &GameManager::FailScreen},
        {"ReviveScreen", &GameManager::ReviveScreen},
        {"SettingsPopUp", &GameManager::SettingsPopUp},
        {"ExitPop", &GameManager::ExitPop},
        {"ThemesPopUp", &GameManager::ThemesPopUp},
        {"InAppPanel", &GameManager::InAppPanel},
        {"Settings_RemoveAdsBtn", &GameManager::Settings_RemoveAdsBtn},
        {"BBannerPop", &GameManager::BBannerPop},
        {"RatePanel", &GameManager::RatePanel},
        {"upgradePanel", &GameManager::upgradePanel},
        {"dressUp_Panel", &GameManager::dressUp_Panel},
        {"InstaPop", &GameManager::InstaPop},
        {"ShopBtn", &GameManager::ShopBtn},
        {"NoAdsBtn", &GameManager::NoAdsBtn},
        {"TouchFeild", &GameManager::TouchFeild},
        {"ProgressBar", &GameManager::ProgressBar},
        {"Bar", &GameManager::Bar},
        {"diamondBar", &GameManager::diamondBar},
        {"Fail_SkipLvlReward", &GameManager::Fail_SkipLvlReward},
        {"Fail_kissReward", &GameManager::Fail_kissReward},
        {"Cash2x", &GameManager::Cash2x},
        {"ConfettiPar", &GameManager::ConfettiPar},
        {"CamPic", &GameManager::CamPic},
        {"HintImg", &GameManager::HintImg},
        {"_HintBar", &GameManager::_HintBar},
        {"_Endings", &GameManager::_Endings},
        {"_UpgradingCards_Obj", &GameManager::_UpgradingCards_Obj},
        {"SocialAppObj", &GameManager::SocialAppObj},
        {"DestCol", &GameManager::DestCol},
    };
    return fields;
}

// Keeps a panel that is not set (null) apart from one that is set but hidden (false). A panel
// counts as shown only when its parents are active too.
OrderedJson shownOrNull(const Ref<Object>& o) { return o ? OrderedJson(o->activeInHierarchy()) : OrderedJson(); }

// Each theme counts its levels separately; a theme without a case here uses the general level
// number.
int themeLevelIndex(GameManager::GameTheme theme) {
    switch (theme) {
        case GameManager::GameTheme::Chinese:
            return GameData::ChineseLevelNo();
        case GameManager::GameTheme::Indian:
            return GameData::IndianLevelNo();
        default:
            return GameData::LevelNo();
    }
}

// Cuts the folder only at the very start: "Sounds/Coin" becomes "Coin", and a clip from elsewhere
// keeps its full name.
std::string withoutFolder(const std::string& clip, const std::string& folder) {
    return clip.rfind(folder, 0) == 0 ? clip.substr(folder.size()) : clip;
}

}  // namespace

// Walks through arrays and objects to any depth and rounds only floating-point values; integers,
// strings and keys stay as they are. Values already rounded do not change again, so expect() can
// tidy a value that write() will tidy once more.
OrderedJson tidyNumbers(OrderedJson value) {
    if (value.is_number_float()) return roundSignificant(value.get<double>());
    if (value.is_array() || value.is_object())
        for (auto& v : value) v = tidyNumbers(std::move(v));
    return value;
}

// Whole milliseconds: one frame of 1/60 second gives 0.017. The test for zero turns a negative
// zero, left by rounding a tiny negative time, into a plain 0.
double transcriptTime(double seconds) {
    double ms = std::round(seconds * 1000.0);
    return ms == 0.0 ? 0.0 : ms / 1000.0;
}

// The time goes in first, so it leads the line, and the fields follow in the order given. A field
// named "t" would overwrite it.
void Transcript::write(double t, const OrderedJson& fields) {
    OrderedJson line = OrderedJson::object();
    line["t"] = transcriptTime(t);
    for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = tidyNumbers(it.value());
    // Bytes that are not valid UTF-8 are replaced; by default the library would throw on them and
    // end the run over one odd log text.
    std::string text = line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    out << text << '\n';
    // Flushed line by line, so that if the process dies the transcript still shows how far the run
    // got.
    out.flush();
    ++count;
    // Only lines with an "event" field are kept for countEvents; dumps and failure lines are not.
    // The text is moved away here, so it must have been written out before.
    if (auto kind = fields.find("event"); kind != fields.end() && kind->is_string())
        events.emplace_back(kind->get<std::string>(), std::move(text));
}

// The fragment is searched for in the whole JSON line, so it must be spelled as written there, for
// instance "clip":"Theme" with its quotes and no space. An empty fragment counts each event of the
// kind.
int Transcript::countEvents(const std::string& kind, const std::string& fragment) const {
    int n = 0;
    for (const auto& [k, text] : events)
        if (k == kind && (fragment.empty() || text.find(fragment) != std::string::npos)) ++n;
    return n;
}

// Lets go of any earlier world first, so the collector listens to one world at a time. Lines are
// only queued here; they get their time when flush() writes them.
void EventCollector::attachLog(World& w) {
    detach();
    world = &w;
    logListener = w.log().onLine.connect([this](const LogLine& line) { logLines.push_back(line); });
}

// The log is usually attached already, before the scenes exist, and is left alone then. The active
// scene is added by hand because its load happened before this listener was connected.
void EventCollector::attachScenes(World& w) {
    if (world != &w) attachLog(w);
    scenes.push_back(w.system<SceneManager>().activeSceneName());
    sceneCallback = w.system<SceneManager>().sceneLoaded.connect([this](Scene& s) { scenes.push_back(s.name()); });
}

// Must run while the world still exists. Clearing `world` makes flush() do nothing and a second
// call here return at once. The remembered sources go too, because their ids mean something only
// within that world.
void EventCollector::detach() {
    if (!world) return;
    logListener.disconnect();
    sceneCallback.disconnect();
    world = nullptr;
    sources.clear();
}

void EventCollector::writeAudio(double t, Transcript& transcript) {
    auto* audio = world->findSystem<AudioSystem>();
    RecordingAudioOutput* recording = audio ? audio->recording() : nullptr;
    if (!recording) return;
    for (const AudioRecord& r : recording->take()) {
        OrderedJson line = OrderedJson::object();
        // Remembers what each source plays, so that a later stop, pause or volume change can be
        // labelled. A source not seen before gets an empty entry, which counts as a sound with no
        // name.
        SourceInfo& source = sources[r.sourceId];
        if (r.kind == AudioRecord::Kind::Play) {
            const AudioPlayEvent& e = r.event;
            // Music is told from sound by how it is played: looping and not a one-shot.
            if (e.loop && !e.oneShot) {
                source = {e.clipName, true};
                line = {{"event", "music"}, {"action", "play"}, {"clip", e.clipName}, {"volume", e.volume}};
            } else {
                // A one-shot does not replace what the source is remembered for, so after a sound
                // played over looping music, a stop on that source is still reported as music.
                if (!e.oneShot) source = {e.clipName, false};
                line = {{"event", "sound"}, {"type", withoutFolder(e.clipName, "Sounds/")}, {"volume", e.volume}};
            }
            transcript.write(t, line);
            continue;
        }
        // Any kind not tested here is written as "resume", so a new kind of record needs its own
        // case.
        const char* action = r.kind == AudioRecord::Kind::Stop        ? "stop"
                             : r.kind == AudioRecord::Kind::SetVolume ? "volume"
                             : r.kind == AudioRecord::Kind::Pause     ? "pause"
                                                                      : "resume";
        if (source.music)
            line = {{"event", "music"}, {"action", action}, {"clip", source.clip}};
        else
            line = {{"event", "sound"}, {"action", action}, {"type", withoutFolder(source.clip, "Sounds/")}};
        if (r.kind == AudioRecord::Kind::SetVolume) line["volume"] = r.volume;
        transcript.write(t, line);
    }
}

// Writes platform events, then audio, then log lines, then scenes, all with the same time. The
// order between these groups is therefore fixed and does not show which happened first; within a
// group the order of arrival is kept.
void EventCollector::flush(double t, Transcript& transcript) {
    if (!world) return;
    if (auto* platform = world->findSystem<Platform>()) {
        for (PlatformEvent& e : platform->events().take()) {
            // The platform's "openUrl" appears as "link" in transcripts; other kinds keep their
            // names.
            OrderedJson line = {{"event", e.kind == "openUrl" ? std::string("link") : e.kind}};
            for (auto it = e.fields.begin(); it != e.fields.end(); ++it) line[it.key()] = toOrdered(it.value());
            transcript.write(t, line);
        }
    }
    writeAudio(t, transcript);
    // The queue is swapped for an empty one before the loop, so each line is written once and a
    // line logged meanwhile waits for the next flush.
    for (const LogLine& l : std::exchange(logLines, {})) {
        // An error gets an event kind of its own, a warning stays a "log" with a level field, and
        // the remaining levels are plain "log" lines.
        OrderedJson line = {{"event", l.level == LogLevel::Error ? "error_log" : "log"}};
        if (l.level == LogLevel::Warning) line["level"] = "warning";
        line["text"] = l.text;
        transcript.write(t, line);
    }
    for (const std::string& name : std::exchange(scenes, {})) transcript.write(t, {{"event", "scene"}, {"name", name}});
}

// One leading slash is ignored, and an empty path or a lone "/" finds nothing.
Object* findObjectByPath(World& world, const std::string& path) {
    std::string relative = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    if (relative.empty()) return nullptr;
    const std::string prefix = world.activeScene().name() + "/";
    // The slash in front makes the end of a path match whole names only: "Play" finds
    // "Canvas/Play" but not "Canvas/AutoPlay".
    const std::string tail = "/" + relative;
    // Matches by rank: the whole path, the path after the scene's name, the end of a path. Within a
    // rank the first shown object wins (several levels may share a name), else the first one.
    Object* found[3] = {};
    bool shown[3] = {};
    for (Object* o : world.allObjects()) {
        if (o->isDestroyed()) continue;
        std::string p = o->path();
        // In scene GamePlay, the object "Canvas/Panel/Play" has rank 0 for its full path, rank 1
        // for "GamePlay/Canvas/Panel/Play" and rank 2 for "Panel/Play". Rank 1 is given only to
        // objects of the active scene.
        int rank = p == relative                                                                         ? 0
                   : o->scene() == &world.activeScene() && prefix + p == relative                        ? 1
                   : p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0 ? 2
                                                                                                         : -1;
        // Once a rank has a shown object, later matches of that rank cannot replace it; a hidden
        // one gives way to the first shown one.
        if (rank < 0 || shown[rank]) continue;
        if (!found[rank] || o->activeInHierarchy()) {
            found[rank] = o;
            shown[rank] = o->activeInHierarchy();
        }
    }
    // The better rank wins even when its object is hidden and a worse rank has a shown one.
    for (Object* o : found)
        if (o) return o;
    return nullptr;
}

// The type is written beside the value because an int 1 and a float 1 are different entries in the
// store.
OrderedJson dumpStore(const KeyValueStore& store) {
    OrderedJson data = OrderedJson::object();
    for (const auto& [key, value] : store.snapshot()) {
        OrderedJson entry;
        if (auto* i = std::get_if<int>(&value))
            entry = {{"type", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&value))
            entry = {{"type", "float"}, {"value", static_cast<double>(*f)}};
        else
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        data[key] = std::move(entry);
    }
    return data;
}

// The set of top-level keys is the same with or without a level controller: what cannot be read is
// null, so dumps from different scenes can be compared key by key.
OrderedJson dumpRun(World& world) {
    GameManager* gm = GameManager::instane.get();
    PlayerMovement* player = PlayerMovement::of(gm);
    // The value is worked out before the call, so the lambda alone does not protect a null player;
    // the callers below test the pointer again inside the argument.
    auto orNull = [](bool present, auto value) { return present ? OrderedJson(value) : OrderedJson(); };

    OrderedJson panels = OrderedJson::object();
    for (const PanelField& p : panelFields()) panels[p.name] = gm ? shownOrNull(gm->*p.member) : OrderedJson();

    OrderedJson run = OrderedJson::object();
    run["theme"] = gm ? OrderedJson(enumName(gm->SelectedTheme)) : OrderedJson();
    run["level_index"] = gm ? OrderedJson(themeLevelIndex(gm->SelectedTheme)) : OrderedJson();
    run["level_type"] = gm ? OrderedJson(enumName(gm->LevelType)) : OrderedJson();
    run["ending"] = gm ? OrderedJson(enumName(gm->Ending)) : OrderedJson();
    run["diff_level"] = gm ? OrderedJson(enumName(gm->DiffLevel)) : OrderedJson();
    run["score"] = gm ? OrderedJson(gm->score) : OrderedJson();
    run["confidence"] = orNull(player != nullptr, player ? player->Confidence : 0.0f);
    run["fat_level"] = orNull(player != nullptr, player ? player->FatLevel : 0.0f);
    run["can_move"] = gm ? OrderedJson(gm->CanMove) : OrderedJson();
    run["is_finished"] = gm ? OrderedJson(gm->Isfinished) : OrderedJson();
    run["is_falling"] = orNull(player != nullptr, player && player->isFalling);
    run["position"] = player ? vec3(player->transform().position()) : OrderedJson();
    run["temp_coins"] = GameData::Temp_Coins;
    SquadController* squad = SquadController::of(gm);
    run["squad_count"] = squad ? OrderedJson(squad->requestedCount) : OrderedJson();
    run["panels"] = std::move(panels);
    run["fail_reason"] = gm && gm->FailReason_txt ? OrderedJson(gm->FailReason_txt->text) : OrderedJson();
    run["scene"] = world.activeScene().name();
    Object* level = gm ? gm->currentLevelRoot() : nullptr;
    run["level"] = level ? OrderedJson(level->name) : OrderedJson();
    run["have_squad"] = gm ? OrderedJson(gm->haveSquad) : OrderedJson();
    run["total_distance"] = gm ? OrderedJson(gm->TotalDistance) : OrderedJson();
    if (gm) {
        EndingReport e = reportEnding(gm);
        // An empty text means there is nothing to report yet and is written as null.
        auto textOrNull = [](const std::string& t) { return t.empty() ? OrderedJson() : OrderedJson(t); };
        OrderedJson fight = e.lastFight.empty()
                                ? OrderedJson()
                                : OrderedJson{{"kind", e.lastFight}, {"result", textOrNull(e.fightResult)}};
        run["ending_state"] = {{"style", e.style},          {"phase", e.phase},   {"outcome", textOrNull(e.outcome)},
                               {"fight", std::move(fight)}, {"fights", e.fights}, {"performances", e.performances}};
    } else {
        run["ending_state"] = nullptr;
    }
    // Static, like Temp_Coins above, so it is written even when there is no controller.
    run["user_try_again"] = GameManager::User_TryAgain;
    return run;
}

// Disabled buttons are left out, while enabled ones that cannot be pressed are listed with
// "interactable" false. Calls wired in content are given as text; handlers added in code can only
// be counted.
OrderedJson dumpButtons(World& world) {
    OrderedJson list = OrderedJson::array();
    for (Button* b : world.findObjectsOfType<Button>()) {
        if (!b->enabled()) continue;
        OrderedJson calls = OrderedJson::array();
        for (auto& call : b->onClickCalls) calls.push_back(call.text());
        list.push_back({{"path", b->object().path()},
                        {"interactable", b->isInteractable()},
                        {"onClickCalls", calls},
                        {"listeners", b->onClick.listenerCount()}});
    }
    return list;
}

// Null when the path finds nothing, so the dump line is still written.
OrderedJson dumpObjectAt(World& world, const std::string& path) {
    Object* o = findObjectByPath(world, path);
    return o ? toOrdered(dumpObject(*o)) : OrderedJson();
}

// A name from the table is settled by the controller's own panel, and one that is not set counts
// as not shown, with no search by path. Other names, or any name when there is no controller, are
// looked up as object paths.
bool panelShown(World& world, const std::string& name) {
    if (GameManager* gm = GameManager::instane.get())
        for (const PanelField& p : panelFields())
            if (name == p.name) return (gm->*p.member) && (gm->*p.member)->activeInHierarchy();
    Object* o = findObjectByPath(world, name);
    return o && o->activeInHierarchy();
}

// Being offered a revive counts as a result too, so a wait for "result" ends there and not only at
// the complete or fail screen.
bool resultShown(World& world) {
    return panelShown(world, "CompleteScreen") || panelShown(world, "FailScreen") || panelShown(world, "ReviveScreen");
}

}  // namespace app
