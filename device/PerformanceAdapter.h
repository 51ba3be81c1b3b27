// Hands the performance profile's far distance to the scene: the fog's end, or the far clip of
// the virtual camera on the same object, so low tiers draw less of the track.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class PerformanceAdapter : public engine::Component {
public:
    enum class PerfromanceType { CameraLens = 0, FogSettings = 1 };

    bool OnAwake = true;
    PerfromanceType m_PerfromanceType = PerfromanceType::CameraLens;

    void reflect(engine::Reflector& r) override;
    void awake() override;

    void Optimize();
};

template <>
struct engine::EnumNames<PerformanceAdapter::PerfromanceType> {
    static const std::vector<std::pair<PerformanceAdapter::PerfromanceType, const char*>>& list();
};
