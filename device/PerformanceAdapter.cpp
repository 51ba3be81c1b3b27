/*
 * Hands the current performance profile's far distance to either the fog or a camera, as the
 * component's type selects.
 */
#include "device/PerformanceAdapter.h"

#include "device/PerformanceSettings.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

const std::vector<std::pair<PerformanceAdapter::PerfromanceType, const char*>>&
engine::EnumNames<PerformanceAdapter::PerfromanceType>::list() {
    static const std::vector<std::pair<PerformanceAdapter::PerfromanceType, const char*>> names{
        {PerformanceAdapter::PerfromanceType::CameraLens, "CameraLens"},
        {PerformanceAdapter::PerfromanceType::FogSettings, "FogSettings"},
    };
    return names;
}

void PerformanceAdapter::reflect(Reflector& r) {
    r.field("OnAwake", OnAwake);
    r.field("m_PerfromanceType", m_PerfromanceType);
}

void PerformanceAdapter::awake() {
    // With OnAwake off, nothing is applied until Optimize is called from elsewhere.
    if (OnAwake) Optimize();
}

void PerformanceAdapter::Optimize() {
    float far = PerformanceSettings::CurrentProfile.CamFarClipPlane;
    // Before a profile is chosen there is no distance to hand on.
    if (!(far > 0)) return;
    if (m_PerfromanceType == PerfromanceType::FogSettings) {
        // Fog belongs to the whole render system, so it does not matter which object carries this
        // component.
        world().system<RenderSystem>().renderSettings().fogEndDistance = far;
        return;
    }
    // The lens case needs a VirtualCamera on this same object; without one, nothing changes.
    if (auto* v = object().getComponent<VirtualCamera>()) v->lens.farClipPlane = far;
}
