// The phone's performance tier: one of six fixed profiles, picked once per process from the
// device's memory and processor count, sets the quality level, the far view, the frame rate, the
// render resolution and whether the optional effects (spinning decorations, roadside spectators,
// pick particles) run. A low battery at start-up or a low-memory warning drops to the profile's
// lower frame rate and resolution for the rest of the process.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

struct PerformanceData {
    int QualityIndex = 0;
    float CamFarClipPlane = 0;
    bool ObjectShouldRotate = false;
    engine::Vec2 MinMaxFramesRate;  // x: after an optimisation, y: normal
    engine::Vec2 MinMaxTargetRes;   // resolution factors, likewise
    bool SpawnSidePlayers = false;
    bool CanSpawnParticles = false;

    void reflect(engine::Reflector& r);
    bool operator==(const PerformanceData&) const = default;
};

class PerformanceSettings : public engine::Component {
public:
    // Before a profile is chosen every flag reads false.
    static PerformanceData CurrentProfile;
    static bool BatteryWasLow;
    static bool hasInitialized;
    // Whether a low-memory warning should lower the settings; the ad facade's remote settings
    // answer it once the game binds them. Unbound, the remote default (true) holds.
    static std::function<bool()> OptimizeOnLowMemory;
    static void ResetStatics();

    static const std::array<PerformanceData, 6>& Profiles();
    // The profile index for a device with this much memory (MB) and this many processors.
    static int RamIndex(int memoryMB, int processors);

    engine::Vec2 DefaultResolution;
    bool ResAlreadyOptimzied = false;
    // The engine's quality levels that the profiles' QualityIndex names (project settings).
    std::vector<std::string> qualityLevels{"Low", "Medium", "High", "Ultra"};

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    int RamIndex() const;
    void SetQuality();
    void Optimize_OnLowMemory();
    void SetTargetFrameRate(int fps);
    void SetResolution(float factor);

private:
    void choose();
    bool owner = false;  // this copy is the one that chose the profile
    int lowMemoryListener = 0;
};
