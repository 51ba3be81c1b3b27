#include "device/DeviceTypes.h"

#include "device/AutoRotate.h"
#include "device/FixedTouchField.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "engine/World.h"

void registerDeviceTypes(engine::TypeRegistry& types) {
    types.add<FixedTouchField>("FixedTouchField");
    types.add<SoundManager>("SoundManager");
    types.add<ParticleManager>("ParticleManager");
    types.add<AutoRotate>("AutoRotate");
}
