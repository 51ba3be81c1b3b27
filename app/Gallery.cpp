/*
 * Renders a table of named game moments to PNG files. runGalleryCommand() checks the options,
 * parses the whole gallery file, narrows it by name and by share, then opens one window and passes
 * each remaining moment to shoot(). That builds a fresh game on a temporary store, steps it by the
 * moment's script and draws a single picture. The window, the parsed content and the renderer's
 * meshes are shared between moments, while game and saved data are not; a moment that fails is
 * counted and the next one still runs.
 */
#include "app/Gallery.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "app/Paths.h"
#include "app/WindowSession.h"
#include "engine/Ads.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/SqliteStore.h"
#include "session/Game.h"
#include "shared/LaunchFlags.h"
#include "window/Png.h"
#include "window/SdlAudio.h"

using namespace engine;
namespace fs = std::filesystem;

namespace app {

namespace {

const std::vector<OptionSpec>& galleryOptions() {
    static const std::vector<OptionSpec> optionList{
        {"out", true, "directory the pictures are written to (made when missing)"},
        {"moments", true, "the gallery file (default: gallery.json in the content directory)"},
        {"only", true, "comma-separated names: only these moments"},
        {"part", true, "K/N: only the Kth of N shares of the moments, for N processes that render one gallery"},
        {"content", true, "content directory (default: found next to the executable)"},
        {"width", true, "picture width in pixels (default 540)"},
        {"height", true, "picture height in pixels (default 960)"},
        {"help", false, "show this help"},
    };
    return optionList;
}

// `ok` tells whether the file could be opened; it is set before the read. A file that cannot be
// opened gives an empty text, so callers look at `ok` and not at the length.
std::string readText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The root names of the prefabs in a resource folder: what their instances on the track are called.
std::vector<std::string> prefabNames(const std::string& contentRoot, const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty iteration instead of an
    // exception, so the result is an empty list and frameCloseUp() then finds nothing to frame.
    for (const auto& entry : fs::directory_iterator(fs::path(contentRoot) / "resources" / folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        bool ok = false;
        // Exceptions are off and comments allowed: broken JSON comes back as a discarded value,
        // which fails is_object() below, so one bad file is skipped and the rest still count.
        nlohmann::json j = nlohmann::json::parse(readText(entry.path().string(), ok), nullptr, false, true);
        if (ok && j.is_object() && j.contains("objects") && j["objects"].is_array() && !j["objects"].empty() &&
            j["objects"][0].is_object() && j["objects"][0].value("name", "").size())
            names.push_back(j["objects"][0]["name"].get<std::string>());
    }
    return names;
}

// Puts the main camera behind and above the nearest object of the folder ahead of the bride (or the bride,
// when she is named), seen from `angle`, looking at it; false when there is none.
bool frameCloseUp(World& world, const GalleryMoment& m, const std::string& contentRoot) {
    std::vector<std::string> names =
        m.closeUpNames.empty() ? prefabNames(contentRoot, m.closeUpFolder) : m.closeUpNames;
    Object* bride = world.find("Runner");
    float from = bride ? bride->transform().position().z : -1e9f;
    Object* best = nullptr;
    for (Object* o : world.allObjects()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        // The two sources of names match differently: a prefab root must equal the object's name,
        // while a name given in the gallery may be any part of it.
        bool named = m.closeUpNames.empty() ? std::find(names.begin(), names.end(), o->name) != names.end()
                                            : std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                                                  return o->name.find(n) != std::string::npos;
                                              });
        if (!named) continue;
        float z = o->transform().position().z;
        // Keeps the smallest z that is still greater than the bride's: with her at 10 and matches
        // at 8, 14 and 30, the one at 14 wins. She is not ahead of herself, so the second test
        // lets her in when her own name matches. On equal z the first one found stays.
        if ((z > from || o == bride) && (!best || z < best->transform().position().z)) best = o;
    }
    Object* cameraObject = world.findWithTag("MainCamera");
    Camera* camera = cameraObject ? cameraObject->getComponent<Camera>() : nullptr;
    if (!best || !camera) return false;
    Vec3 target = best->transform().position() + Vec3{0, m.aim, 0};
    float around = m.angle * kDeg2Rad;
    // At angle 0 the sine is 0 and the cosine 1, so the eye sits `distance` back along z; at 180
    // it sits the same distance in front. With the default distance 2.4 and height 1.1, the angle
    // 0 view gets pitch atan2(1.1, 2.4), about 24.6 degrees, and yaw 0.
    Vec3 eye = target + Vec3{-std::sin(around) * m.distance, m.height, -std::cos(around) * m.distance};
    Vec3 d = target - eye;
    float pitch = std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) / kDeg2Rad;
    float yaw = std::atan2(d.x, d.z) / kDeg2Rad;
    camera->transform().setPosition(eye);
    camera->transform().setEulerAngles({pitch, yaw, 0});
    return true;
}

// Fills the moment's data directory before its game exists. The store is opened, written and saved
// within this function, so that the game opened on the same directory starts from these values.
bool writeStore(const std::string& dir, const GalleryMoment& m, std::string& error) {
    Log log;
    auto store = SqliteStore::open(dir, &log);
    // open() hands back a store even when the directory cannot be used, so persistent() is what
    // tells whether the values would reach the disk.
    if (!store->persistent()) {
        error = "the store in \"" + dir + "\" cannot be used";
        return false;
    }
    // Whole numbers are tested first because is_number() holds for them too and would save them as
    // floats. What is neither is read as text, which parseGallery() has made sure of.
    for (const auto& [key, value] : m.store) {
        if (value.is_number_integer())
            store->setInt(key, value.get<int>());
        else if (value.is_number())
            store->setFloat(key, value.get<float>());
        else
            store->setString(key, value.get<std::string>());
    }
    store->save();
    return true;
}

// One moment: a game of its own, played to the end of its steps without drawing, then drawn once.
bool shoot(WindowSession& window, const GalleryMoment& m, const std::string& contentRoot, const std::string& outDir,
           const std::shared_ptr<ParsedContent>& parsed, std::ostream& err) {
    std::error_code ec;
    // The process id keeps apart several processes that render the same gallery at once. A
    // directory left under the same name is removed first, since old saved values would change the
    // moment.
    fs::path data = fs::temp_directory_path(ec) / ("aisle-gallery-" + m.name + "-" + std::to_string(::getpid()));
    fs::remove_all(data, ec);
    fs::create_directories(data, ec);
    // Removes the directory on each way out of shoot(). It is declared before the game, and locals
    // are destroyed in reverse order, so the game is gone before its files are.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } cleanup{data};
    std::string error;
    if (!writeStore(data.string(), m, error)) {
        err << "aisle gallery: " << m.name << ": " << error << "\n";
        return false;
    }
    GameOptions options;
    options.contentRoot = contentRoot;
    options.dataDir = data.string();
    options.seed = m.script.seed;
    options.startScene = m.script.start == "gameplay" ? "GamePlay" : "";
    options.screenWidth = window.width();
    options.screenHeight = window.height();
    options.parsedContent = parsed;
    const bool inGameplay = m.script.start == "gameplay";
    options.prepare = [&window, &m, inGameplay](World& world) {
        window.attach(world);
        useRecordingDevice(world);
        m.script.applyDevice(world);
        world.system<AudioSystem>().setOutput(std::make_unique<window::SilentAudioOutput>());
        // Starting in the gameplay scene stands for a launch whose splash finished its start-up.
        if (inGameplay) LaunchFlags::PetScenerio = true;
    };
    auto game = Game::create(options, error);
    if (!game) {
        err << "aisle gallery: " << m.name << ": the game cannot be launched: " << error << "\n";
        return false;
    }
    World& world = game->world();
    window::InputPump pump(world.system<Input>());
    // Played from a copy, as running the script changes it while the moment itself is const.
    WindowScript script = m.script;
    const double frame = script.frame;
    // A moment plays at most ten minutes of game time; one that never ends is a mistake in its steps.
    long long limit = static_cast<long long>(600 / frame);
    long long frames = 0;
    while (!script.finished() && frames++ < limit) {
        window.pumpEvents(pump);
        script.beforeFrame(world, frame);
        game->step(static_cast<float>(frame));
        // Only the last frame is drawn; the others move its particles on.
        window.renderer().prepareParticles(world);
        window.renderer().stepParticles(world.time().deltaTime());
    }
    // What the script could not do (a button not there, a wait that timed out) says why a picture
    // may not show its moment.
    for (const auto& line : world.log().lines())
        if (line.text.rfind("script: ", 0) == 0)
            err << "aisle gallery: " << m.name << ": " << line.text.substr(8) << "\n";
    // Asks the script rather than the frame count, so one that ends exactly on the last allowed
    // frame still passes.
    bool ok = script.finished();
    if (!ok) err << "aisle gallery: " << m.name << ": its steps did not end within 600 s of play\n";
    // The camera is placed after the last step and before the draw, so no further game step can
    // move it away. A moment without a close-up keeps the camera where the game left it.
    bool closeUp = !m.closeUpFolder.empty() || !m.closeUpNames.empty();
    if (ok && closeUp && !frameCloseUp(world, m, contentRoot)) {
        err << "aisle gallery: " << m.name << ": nothing to frame ahead of the bride\n";
        ok = false;
    }
    if (ok) {
        window.draw(world, nullptr);
        if (!window::writePng((fs::path(outDir) / (m.name + ".png")).string(), window.picture(), error)) {
            err << "aisle gallery: " << error << "\n";
            ok = false;
        }
    }
    // The world ends with this function while the window goes on to the next moment, so the tie
    // between them is cut first.
    window.detach(world);
    return ok;
}

}  // namespace

std::optional<std::vector<GalleryMoment>> parseGallery(const std::string& jsonText, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(jsonText, nullptr, false, true);
    if (j.is_discarded() || !j.is_object() || !j.contains("moments") || !j["moments"].is_array()) {
        error = "a gallery file is an object with a list of \"moments\"";
        return std::nullopt;
    }
    std::vector<GalleryMoment> moments;
    for (const auto& entry : j["moments"]) {
        // Accepted moments so far plus one is the place of this entry, counted from 1: with two
        // accepted, a fault in the next reads "moment 3". The name is added once it is known.
        std::string at = "moment " + std::to_string(moments.size() + 1);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            entry["name"].get<std::string>().empty()) {
            error = at + ": needs a \"name\"";
            return std::nullopt;
        }
        GalleryMoment m;
        m.name = entry["name"].get<std::string>();
        at += " (" + m.name + ")";
        // The name becomes part of both the picture's path and the temporary directory's, so a
        // separator would lead elsewhere.
        if (m.name.find_first_of("/\\. ") != std::string::npos) {
            error = at + ": a name is a file name without folders, dots or spaces";
            return std::nullopt;
        }
        for (const GalleryMoment& other : moments)
            if (other.name == m.name) {
                error = at + ": the name is used twice";
                return std::nullopt;
            }
        // Works on a copy of the entry with the gallery's own keys taken out, as the rest of the
        // entry is the window script; the original is still needed for the checks that follow.
        nlohmann::json script = entry;
        for (const char* own : {"name", "store", "close_up", "shows", "$comment"}) script.erase(own);
        auto parsed = WindowScript::parse(script.dump(), error);
        if (!parsed) {
            error = at + ": " + error;
            return std::nullopt;
        }
        m.script = *parsed;
        if (entry.contains("store")) {
            if (!entry["store"].is_object()) {
                error = at + ": \"store\" is an object of saved values";
                return std::nullopt;
            }
            for (auto it = entry["store"].begin(); it != entry["store"].end(); ++it) {
                if (!it.value().is_number() && !it.value().is_string()) {
                    error = at + ": store value \"" + it.key() + "\" must be a number or a text";
                    return std::nullopt;
                }
                m.store.emplace_back(it.key(), it.value());
            }
        }
        if (entry.contains("close_up")) {
            const auto& c = entry["close_up"];
            bool folder = c.is_object() && c.contains("folder") && c["folder"].is_string();
            bool names = c.is_object() && c.contains("names") && c["names"].is_array() && !c["names"].empty();
            // Equal flags mean both or neither was given, and either case is refused. An empty
            // `names` list counts as not given.
            if (folder == names) {
                error = at + ": \"close_up\" names the resource \"folder\" of what it frames, or its \"names\"";
                return std::nullopt;
            }
            if (folder) m.closeUpFolder = c["folder"].get<std::string>();
            for (const auto& n : names ? c["names"] : nlohmann::json::array()) {
                if (!n.is_string()) {
                    error = at + ": \"close_up\" names are texts";
                    return std::nullopt;
                }
                m.closeUpNames.push_back(n.get<std::string>());
            }
            m.distance = c.value("distance", m.distance);
            m.height = c.value("height", m.height);
            m.angle = c.value("angle", m.angle);
            m.aim = c.value("aim", m.aim);
        }
        if (entry.contains("shows")) {
            for (const auto& s : entry["shows"]) {
                if (!s.is_string() || (s != "bride" && s != "track" && s != "hud")) {
                    error = at + ": \"shows\" lists \"bride\", \"track\" and \"hud\"";
                    return std::nullopt;
                }
                m.shows.push_back(s.get<std::string>());
            }
        }
        moments.push_back(std::move(m));
    }
    return moments;
}

std::optional<GalleryPart> parseGalleryPart(const std::string& text) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    auto index = parseInteger(text.substr(0, slash));
    auto count = parseInteger(text.substr(slash + 1));
    // The order of the tests matters: both numbers must exist before they are read. "2/4" passes,
    // "0/4" and "5/4" do not, and the bound of 1000 keeps both within an int for the casts.
    if (!index || !count || *count < 1 || *count > 1000 || *index < 1 || *index > *count) return std::nullopt;
    return GalleryPart{static_cast<int>(*index), static_cast<int>(*count)};
}

std::vector<GalleryMoment> galleryPart(std::vector<GalleryMoment> moments, GalleryPart part) {
    // Every Nth moment rather than a run of neighbours: the moments of one kind (the endings, the
    // long bot runs) cost alike and stand together in the file, so a run would put them all in one share.
    std::vector<GalleryMoment> share;
    // Share K takes the positions whose remainder by N is K - 1: of 7 moments, 1/3 gets the first,
    // fourth and seventh, 2/3 the second and fifth, 3/3 the third and sixth. With more shares than
    // moments some come out empty, which is no error.
    for (size_t i = static_cast<size_t>(part.index - 1); i < moments.size(); i += static_cast<size_t>(part.count))
        share.push_back(std::move(moments[i]));
    return share;
}

std::string galleryHelp() {
    return "usage: aisle gallery --out DIR [options]\n\nPlays each moment of the gallery file in a window (fixed "
           "frame times, no sound) and writes\nwhat it shows to DIR/NAME.png.\n\noptions:\n" +
           formatOptions(galleryOptions());
}

// Exit status 2 means nothing was rendered because of an option, the file, the directory, the
// display or the window; 1 that some moments failed; 0 that all were written. The options and the
// gallery file are checked before the window opens.
int runGalleryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    if (auto done = startCommand("aisle gallery", args, galleryOptions(), galleryHelp(), out, err, parsed))
        return *done;
    if (!parsed.positional.empty()) {
        err << "aisle gallery: unexpected argument \"" << parsed.positional.front() << "\"\n";
        return 2;
    }
    std::string outDir = parsed.get("out");
    if (outDir.empty()) {
        err << "aisle gallery: --out names the directory for the pictures\n";
        return 2;
    }
    auto width = parseInteger(parsed.get("width", "540"));
    auto height = parseInteger(parsed.get("height", "960"));
    if (!width || !height || *width < 64 || *height < 64 || *width > 8192 || *height > 8192) {
        err << "aisle gallery: --width and --height must be whole numbers of pixels from 64 to 8192\n";
        return 2;
    }
    auto contentRoot = contentRootOption(parsed, "aisle gallery", err);
    if (!contentRoot) return 2;
    std::string file =
        parsed.has("moments") ? parsed.get("moments") : (fs::path(*contentRoot) / "gallery.json").string();
    bool ok = false;
    std::string text = readText(file, ok), error;
    if (!ok) {
        err << "aisle gallery: cannot read the gallery file \"" << file << "\"\n";
        return 2;
    }
    auto moments = parseGallery(text, error);
    if (!moments) {
        err << "aisle gallery: " << file << ": " << error << "\n";
        return 2;
    }
    if (parsed.has("only")) {
        std::vector<std::string> wanted;
        std::stringstream list(parsed.get("only"));
        // The list is split at commas with nothing trimmed. "a, b" therefore asks for " b", which
        // no moment can be called, and the run is refused below.
        for (std::string name; std::getline(list, name, ',');) wanted.push_back(name);
        for (const std::string& name : wanted)
            if (std::none_of(moments->begin(), moments->end(),
                             [&](const GalleryMoment& m) { return m.name == name; })) {
                err << "aisle gallery: no moment \"" << name << "\" in " << file << "\n";
                return 2;
            }
        std::erase_if(*moments, [&](const GalleryMoment& m) {
            return std::find(wanted.begin(), wanted.end(), m.name) == wanted.end();
        });
    }
    // Shares are cut after --only has narrowed the list, so processes that split one run must all
    // be given the same --only, or their shares overlap or leave gaps.
    if (parsed.has("part")) {
        auto part = parseGalleryPart(parsed.get("part"));
        if (!part) {
            err << "aisle gallery: --part is K/N, the Kth of N shares (1 <= K <= N), not \"" << parsed.get("part")
                << "\"\n";
            return 2;
        }
        *moments = galleryPart(std::move(*moments), *part);
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        err << "aisle gallery: cannot make the directory \"" << outDir << "\"\n";
        return 2;
    }
    if (!displayAvailable()) {
        err << "aisle gallery: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "xvfb-run -a aisle gallery ... provides one\n";
        return 2;
    }
    WindowSession::Options windowOptions;
    windowOptions.recording = true;
    windowOptions.width = static_cast<int>(*width);
    windowOptions.height = static_cast<int>(*height);
    auto window = WindowSession::open(windowOptions, error);
    if (!window) {
        err << "aisle gallery: " << error << "\n";
        return 2;
    }
    // Every moment loads the same content; parsing it again for each was a tenth of the run.
    auto parsedFiles = std::make_shared<ParsedContent>();
    // and shows many of the same meshes, but draws only one frame: a mesh the next moment does not
    // show is kept for the ones after it, which would otherwise build it again.
    window->renderer().meshCache().keepUnused(static_cast<int>(moments->size()));
    int failed = 0;
    for (const GalleryMoment& m : *moments) {
        if (shoot(*window, m, *contentRoot, outDir, parsedFiles, err))
            out << "aisle gallery: " << (fs::path(outDir) / (m.name + ".png")).string() << "\n";
        else
            ++failed;
    }
    out << "aisle gallery: " << moments->size() - failed << " of " << moments->size() << " moments written\n";
    return failed ? 1 : 0;
}

}  // namespace app
