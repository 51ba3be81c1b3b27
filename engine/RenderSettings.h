// The per-world display settings: the scene's light, sky and fog, the component that puts a
// scene's or theme's settings in place, the quality levels, and the screen's resolution, safe
// area and sleep timeout.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

template <>
struct EnumNames<FogMode> {
    static const std::vector<std::pair<FogMode, const char*>>& list();
};

struct DirectionalLight {
    Color color{1.0f, 0.96f, 0.84f, 1.0f};
    Vec3 direction{-0.3f, -1.0f, 0.5f};  // where the light travels; normalised when read
    float intensity = 1.0f;
    void reflect(Reflector& r);
};

struct RenderSettings {
    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    float fogDensity = 0.01f;
    Color ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
    DirectionalLight sun;
    // A second, weaker light without a sun's glare, coming from in front of the bride (she runs
    // along +z with the sun at her back), so faces seen from the front are not left in the ambient
    // light alone.
    DirectionalLight fill{{0.86f, 0.9f, 1.0f, 1.0f}, {0.3f, -0.25f, -1.0f}, 0.55f};
    // A gradient behind cameras that clear to the sky, from the horizon up; with it, fog fades
    // into the sky's colour in each direction instead of FogColor.
    bool sky = false;
    Color skyTop{0.55f, 0.72f, 0.95f, 1.0f};
    Color skyHorizon{0.98f, 0.9f, 0.92f, 1.0f};
    void reflect(Reflector& r);
};

// Puts its settings in place while it is enabled: a scene's (or a theme's) sky, fog and light.
// The last one enabled wins; disabling it leaves the settings as they are.
class Environment : public Component {
public:
    RenderSettings settings;
    void onEnable() override;
    void reflect(Reflector& r) override;
};

struct QualitySettings {
    std::vector<std::string> names{"Low", "Medium", "High"};
    int level = 2;
    int targetFrameRate = -1;  // -1: the platform's default
    int vSyncCount = 1;
    float shadowDistance = 50.0f;
    float lodBias = 1.0f;
    int antiAliasing = 0;  // 0, 2, 4 or 8 samples
    int pixelLightCount = 1;

    const std::string& levelName() const;
    // Bad values are reported through the context and replaced by the defaults.
    void reflect(Reflector& r);
};

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

// The display and the surface drawn on it, in pixels. The display (currentResolution) is what
// the device has; setResolution changes the drawn surface, and the safe area follows it.
class Screen {
public:
    explicit Screen(Log& log) : log(log) {}

    int width() const { return surfaceWidth; }
    int height() const { return surfaceHeight; }
    Vec2 size() const { return {static_cast<float>(surfaceWidth), static_cast<float>(surfaceHeight)}; }
    float dpi() const { return dotsPerInch; }
    Rect safeArea() const { return safe; }
    Resolution currentResolution() const { return display; }

    bool setResolution(int width, int height);
    // The platform reports the display; the surface and the safe area reset to it.
    bool setDisplay(Resolution native, float dpi);
    // Must lie inside the surface.
    bool setSafeArea(const Rect& area);

    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    int sleepTimeout() const { return sleep; }
    // kNeverSleep, kSystemSetting or seconds > 0.
    bool setSleepTimeout(int value);
    bool keepAwake() const { return sleep == kNeverSleep; }
    void setKeepAwake(bool on) { sleep = on ? kNeverSleep : kSystemSetting; }

    static constexpr int kMaxSize = 16384;

private:
    Log& log;
    Resolution display{1080, 1920, 60};
    int surfaceWidth = 1080;
    int surfaceHeight = 1920;
    float dotsPerInch = 420.0f;
    Rect safe{0, 0, 1080, 1920};
    int sleep = kSystemSetting;
};

}  // namespace engine
