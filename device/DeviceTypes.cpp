#include "device/DeviceTypes.h"

#include "device/AutoRotate.h"
#include "device/FPSDisplay.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/PerformanceAdapter.h"
#include "device/PerformanceSettings.h"
#include "device/SafeAreaController.h"
#include "device/SoundManager.h"
#include "device/UIUpdate.h"
#include "engine/World.h"

void registerDeviceTypes(engine::TypeRegistry& types) {
    types.add<FixedTouchField>("FixedTouchField");
    types.add<SoundManager>("SoundManager");
    types.add<ParticleManager>("ParticleManager");
    types.add<AutoRotate>("AutoRotate");
    types.add<AutoRotateBoost>("AutoRotateBoost");
    types.add<PerformanceSettings>("PerformanceSettings");
    types.add<PerformanceAdapter>("PerformanceAdapter");
    types.add<FPSDisplay>("FPSDisplay");
    types.add<UIUpdate>("UIUpdate");
    types.add<SafeAreaController>("SafeAreaController");
}
