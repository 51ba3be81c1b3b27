// The display settings: the scene's light, sky and fog, the quality levels, the screen's
// resolution, safe area and sleep timeout, and the quality and frame rate the render system runs at.
#include <cmath>
#include <string>

#include "engine/Render.h"

namespace engine {

const std::vector<std::pair<FogMode, const char*>>& EnumNames<FogMode>::list() {
    static const std::vector<std::pair<FogMode, const char*>> names{
        {FogMode::Linear, "Linear"},
        {FogMode::Exponential, "Exponential"},
        {FogMode::ExponentialSquared, "ExponentialSquared"}};
    return names;
}

// ---- settings ----

void DirectionalLight::reflect(Reflector& r) {
    r.field("Color", color);
    // The length test comes before normalising, which has no direction to keep for a vector of
    // nearly zero length. A NaN length fails the comparison and is refused as well.
    reflectChecked(
        r, "Direction", direction, [](const Vec3& d) { return d.length() > 1e-6f; }, "must not be zero");
    if (r.currentMode() == Reflector::Mode::Read) direction = direction.normalized();
    reflectChecked(
        r, "Intensity", intensity, [](float v) { return v >= 0 && std::isfinite(v); }, "must not be negative");
}

void RenderSettings::reflect(Reflector& r) {
    // NaN fails v >= 0 and infinity fails isfinite, so the distances and the density accepted by
    // this test are finite numbers.
    auto nonNegative = [](float v) { return v >= 0 && std::isfinite(v); };
    r.field("Fog", fog);
    r.field("FogMode", fogMode);
    r.field("FogColor", fogColor);
    reflectChecked(r, "FogStartDistance", fogStartDistance, nonNegative, "must not be negative");
    // Taken after FogStartDistance has been read, so the end is compared with the start just
    // loaded; reading them the other way round would test against the old one. Equal distances are
    // refused: start 50 with end 50 leaves linear fog no range to fade over.
    float start = fogStartDistance;
    reflectChecked(
        r, "FogEndDistance", fogEndDistance, [start](float v) { return v > start && std::isfinite(v); },
        "must be beyond FogStartDistance");
    reflectChecked(r, "FogDensity", fogDensity, nonNegative, "must not be negative");
    r.field("AmbientLight", ambientLight);
    r.field("Sun", sun);
    r.field("Fill", fill);
    r.field("Sky", sky);
    r.field("SkyTop", skyTop);
    r.field("SkyHorizon", skyHorizon);
}

// Copies the whole struct, so fields the scene left at their defaults replace the current ones
// too. Later changes to this component's settings do not reach the render system until it is
// enabled again.
void Environment::onEnable() { world().system<RenderSystem>().renderSettings() = settings; }

void Environment::reflect(Reflector& r) { r.field("Settings", settings); }

const std::string& QualitySettings::levelName() const {
    // The result is a reference, so the out-of-range case needs a string that outlives the call.
    static const std::string none;
    return level >= 0 && static_cast<size_t>(level) < names.size() ? names[static_cast<size_t>(level)] : none;
}

void QualitySettings::reflect(Reflector& r) {
    reflectChecked(
        r, "Names", names,
        [](const std::vector<std::string>& list) {
            return !list.empty() && std::none_of(list.begin(), list.end(), [](auto& n) { return n.empty(); });
        },
        "must name at least one level, none empty");
    // Names has to be read before Level, because the number of names is the bound for both steps
    // below.
    size_t count = names.size();
    // Fits the level held so far to a shorter list before Level is read: with two names, the
    // default level 2 becomes 1. A negative level turns into a huge size_t and so also ends at the
    // last name.
    if (r.currentMode() == Reflector::Mode::Read && static_cast<size_t>(level) >= count)
        level = static_cast<int>(count) - 1;
    reflectChecked(
        r, "Level", level, [count](int v) { return v >= 0 && static_cast<size_t>(v) < count; },
        "must index one of Names");
    reflectChecked(
        r, "TargetFrameRate", targetFrameRate, [](int v) { return v == -1 || (v >= 1 && v <= 1000); },
        "must be -1 (platform default) or 1..1000");
    reflectChecked(
        r, "VSyncCount", vSyncCount, [](int v) { return v >= 0 && v <= 4; }, "must be 0..4");
    reflectChecked(
        r, "ShadowDistance", shadowDistance, [](float v) { return v >= 0 && std::isfinite(v); },
        "must not be negative");
    reflectChecked(
        r, "LodBias", lodBias, [](float v) { return v > 0 && std::isfinite(v); }, "must be above 0");
    reflectChecked(
        r, "AntiAliasing", antiAliasing, [](int v) { return v == 0 || v == 2 || v == 4 || v == 8; },
        "must be 0, 2, 4 or 8");
    reflectChecked(
        r, "PixelLightCount", pixelLightCount, [](int v) { return v >= 0; }, "must not be negative");
}

// ---- Screen ----

bool Screen::setResolution(int w, int h) {
    if (w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize) {
        log.warning("Screen.setResolution: " + std::to_string(w) + "x" + std::to_string(h) + " is outside 1.." +
                    std::to_string(kMaxSize));
        return false;
    }
    // The safe area keeps its share of the surface, so the ratios must be taken before the size is
    // overwritten. Going from 1080x1920 to 540x960, a safe area with y 90 and height 1740 becomes
    // y 45 and height 870. The divisor cannot be 0, since both functions that set the surface
    // refuse such sizes. The display itself stays as it was.
    float sx = static_cast<float>(w) / static_cast<float>(surfaceWidth);
    float sy = static_cast<float>(h) / static_cast<float>(surfaceHeight);
    safe = {safe.x * sx, safe.y * sy, safe.width * sx, safe.height * sy};
    surfaceWidth = w;
    surfaceHeight = h;
    return true;
}

bool Screen::setDisplay(Resolution native, float newDpi) {
    if (native.width <= 0 || native.height <= 0 || native.width > kMaxSize || native.height > kMaxSize ||
        native.refreshRate <= 0 || !(newDpi > 0)) {
        log.warning("Screen.setDisplay: " + std::to_string(native.width) + "x" + std::to_string(native.height) + " @" +
                    std::to_string(native.refreshRate) + " Hz, " + std::to_string(newDpi) + " dpi is not a display");
        return false;
    }
    // Discards any earlier setResolution and setSafeArea, so both have to be called again after
    // the display changes. A refused display returns above and leaves the old state whole.
    display = native;
    dotsPerInch = newDpi;
    surfaceWidth = native.width;
    surfaceHeight = native.height;
    safe = {0, 0, static_cast<float>(native.width), static_cast<float>(native.height)};
    return true;
}

bool Screen::setSafeArea(const Rect& area) {
    // An area touching the surface's edges, or one of zero size, is accepted. NaN fails these
    // comparisons and is refused.
    bool inside = area.x >= 0 && area.y >= 0 && area.width >= 0 && area.height >= 0 &&
                  area.x + area.width <= static_cast<float>(surfaceWidth) &&
                  area.y + area.height <= static_cast<float>(surfaceHeight);
    if (!inside) {
        log.warning("Screen.setSafeArea: the area lies outside the " + std::to_string(surfaceWidth) + "x" +
                    std::to_string(surfaceHeight) + " screen");
        return false;
    }
    safe = area;
    return true;
}

bool Screen::setSleepTimeout(int value) {
    // The two markers are negative, so they are let through before the test for positive seconds;
    // 0 and -3 are refused and the old timeout stays.
    if (value != kNeverSleep && value != kSystemSetting && value <= 0) {
        log.warning("Screen.sleepTimeout: " + std::to_string(value) +
                    " is neither never (-1), the system setting (-2) nor seconds");
        return false;
    }
    sleep = value;
    return true;
}

// ---- RenderSystem ----

bool RenderSystem::setQualityLevel(int level) {
    // The sign is tested before the cast, which would turn a negative level into a huge index.
    // Choosing a level changes the index alone; shadow distance, anti-aliasing and the other
    // values are not touched.
    if (level < 0 || static_cast<size_t>(level) >= qualitySettings.names.size()) {
        owner.log().warning("quality level " + std::to_string(level) + " is outside 0.." +
                            std::to_string(static_cast<int>(qualitySettings.names.size()) - 1));
        return false;
    }
    qualitySettings.level = level;
    return true;
}

bool RenderSystem::setTargetFrameRate(int fps) {
    // The same limits as in QualitySettings::reflect, to be changed together. A refused rate
    // leaves the current one in place.
    if (fps != -1 && (fps < 1 || fps > 1000)) {
        owner.log().warning("target frame rate " + std::to_string(fps) + " is neither -1 nor 1..1000");
        return false;
    }
    qualitySettings.targetFrameRate = fps;
    return true;
}

}  // namespace engine
