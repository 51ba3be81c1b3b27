/*
 * Maps the device's memory and core count to one row of a fixed table and pushes that row into the
 * render system. Control starts in awake, where the first copy claims a static flag and runs
 * choose; choose has to record the screen size before SetQuality, because SetResolution multiplies
 * that size. The drop to the lower values goes through Optimize_OnLowMemory, reached from a low
 * battery in choose or from the platform's low-memory event. CurrentProfile is static, so it can
 * be read without a reference to the component that filled it.
 */
#include "device/PerformanceSettings.h"

#include <cmath>

#include "engine/Device.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/StaticReset.h"
#include "engine/World.h"

using namespace engine;

PerformanceData PerformanceSettings::CurrentProfile;
bool PerformanceSettings::BatteryWasLow = false;
bool PerformanceSettings::hasInitialized = false;
std::function<bool()> PerformanceSettings::OptimizeOnLowMemory;
// ResetStatics leaves the OptimizeOnLowMemory binding in place; this full reset drops it as well.
static const engine::StaticReset resetPerformance([] {
    PerformanceSettings::ResetStatics();
    PerformanceSettings::OptimizeOnLowMemory = nullptr;
});

void PerformanceSettings::ResetStatics() {
    CurrentProfile = {};
    BatteryWasLow = false;
    hasInitialized = false;
}

void PerformanceData::reflect(Reflector& r) {
    r.field("QualityIndex", QualityIndex);
    r.field("CamFarClipPlane", CamFarClipPlane);
    r.field("ObjectShouldRotate", ObjectShouldRotate);
    r.field("MinMaxFramesRate", MinMaxFramesRate);
    r.field("MinMaxTargetRes", MinMaxTargetRes);
    r.field("SpawnSidePlayers", SpawnSidePlayers);
    r.field("CanSpawnParticles", CanSpawnParticles);
}

// Rows are indexed by RamIndex, and the values follow the field order of PerformanceData.
// QualityIndex is not the row number: rows 2 and 3 share level 2, and rows 4 and 5 are identical.
const std::array<PerformanceData, 6>& PerformanceSettings::Profiles() {
    static const std::array<PerformanceData, 6> table{{
        {0, 20, false, {30, 30}, {0.4f, 0.5f}, false, false},
        {1, 20, false, {30, 30}, {0.5f, 0.6f}, false, false},
        {2, 30, false, {30, 30}, {0.7f, 0.8f}, false, false},
        {2, 40, true, {30, 60}, {0.8f, 0.9f}, true, true},
        {3, 50, true, {60, 60}, {1, 1}, true, true},
        {3, 50, true, {60, 60}, {1, 1}, true, true},
    }};
    return table;
}

// The limits are inclusive and tested in rising order: 4096 MB gives 3 with eight cores but 1 with
// four, while 6145 MB gives 5 whatever the cores. The result stays within 0..5, which choose
// relies on when it indexes the table unchecked.
int PerformanceSettings::RamIndex(int m, int c) {
    // Phones with four cores or fewer stay on the second tier unless they have plenty of memory.
    bool manyCores = c >= 5;
    if (m <= 1024) return 0;
    if (m <= 2048) return 1;
    if (m <= 3072) return manyCores ? 2 : 1;
    if (m <= 4096) return manyCores ? 3 : 1;
    if (m <= 6144) return manyCores ? 4 : 1;
    return 5;
}

int PerformanceSettings::RamIndex() const {
    Device& device = world().system<Platform>().device();
    return RamIndex(device.systemMemoryMB(), device.processorCount());
}

void PerformanceSettings::reflect(Reflector& r) {
    r.field("DefaultResolution", DefaultResolution);
    r.field("ResAlreadyOptimzied", ResAlreadyOptimzied);
    r.field("qualityLevels", qualityLevels);
}

void PerformanceSettings::awake() {
    // The first copy chooses the profile and lives as long as the process; later copies (a
    // scene that carries one too) leave at once.
    if (hasInitialized) {
        // Leaving before owner is set keeps this copy from subscribing in onEnable and from
        // clearing hasInitialized in onDestroy.
        world().destroy(&object());
        return;
    }
    hasInitialized = true;
    owner = true;
    world().dontDestroyOnLoad(&object());
    // Chosen at creation rather than on the first frame, so that the scene's consumers, which read
    // the profile when they first become active, never see the unset one.
    choose();
}

void PerformanceSettings::choose() {
    auto& render = world().system<RenderSystem>();
    if (!qualityLevels.empty()) render.quality().names = qualityLevels;
    Screen& screen = render.screen();
    // Must precede SetQuality, which may already shrink the screen; read later, the factors would
    // apply to a reduced size.
    DefaultResolution = Vec2{static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    CurrentProfile = Profiles()[static_cast<size_t>(RamIndex())];
    SetQuality();
    Device& device = world().system<Platform>().device();
    float battery = device.batteryLevel();
    bool charging = device.batteryStatus() == BatteryStatus::Charging;
    // A reading of zero or below does not count as low, while exactly 0.15 does unless the phone
    // is charging.
    BatteryWasLow = battery > 0 && battery <= 0.15f && !charging;
    if (BatteryWasLow) Optimize_OnLowMemory();
}

void PerformanceSettings::onEnable() {
    // A zero handle means not subscribed, so repeated enabling never registers a second listener.
    if (!owner || lowMemoryListener) return;
    lowMemoryListener = world().system<Platform>().onLowMemory(
        [this] {
            if (!OptimizeOnLowMemory || OptimizeOnLowMemory()) Optimize_OnLowMemory();
        },
        this);
}

void PerformanceSettings::onDisable() {
    if (!lowMemoryListener) return;
    world().system<Platform>().removeListener(lowMemoryListener);
    lowMemoryListener = 0;
}

void PerformanceSettings::onDestroy() {
    // Quitting ends the process's choice; a new launch chooses again.
    if (owner) hasInitialized = false;
}

void PerformanceSettings::SetQuality() {
    world().system<RenderSystem>().setQualityLevel(CurrentProfile.QualityIndex);
    SetTargetFrameRate(static_cast<int>(CurrentProfile.MinMaxFramesRate.y));
    SetResolution(CurrentProfile.MinMaxTargetRes.y);
}

// Repeated warnings unload and collect again, but the resolution is lowered once. On row 3 this
// goes from 60 to 30 frames and from factor 0.9 to 0.8; rows 4 and 5 hold equal pairs, so their
// frame rate and resolution stay.
void PerformanceSettings::Optimize_OnLowMemory() {
    auto& resources = world().system<Resources>();
    resources.unloadUnusedAssets();
    world().time().setFixedDeltaTime(0.04f);
    resources.requestGarbageCollection();
    SetTargetFrameRate(static_cast<int>(CurrentProfile.MinMaxFramesRate.x));
    if (!ResAlreadyOptimzied) {
        ResAlreadyOptimzied = true;
        SetResolution(CurrentProfile.MinMaxTargetRes.x);
    }
}

void PerformanceSettings::SetTargetFrameRate(int fps) {
    auto& render = world().system<RenderSystem>();
    if (render.quality().targetFrameRate != fps) render.setTargetFrameRate(fps);
}

void PerformanceSettings::SetResolution(float factor) {
    // A factor of 1 means leave the screen alone, not return to full size. Otherwise 1080 by 2400
    // at 0.5 becomes 540 by 1200, with fractions cut off.
    if (factor == 1.0f) return;
    // Always from the start-up resolution, so a second lowering never compounds the first.
    int width = static_cast<int>(DefaultResolution.x * factor);
    int height = static_cast<int>(DefaultResolution.y * factor);
    world().system<RenderSystem>().screen().setResolution(width, height);
}
