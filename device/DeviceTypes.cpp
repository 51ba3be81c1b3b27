/*
 * Enters the component types of this folder in the engine's registry, each under a string equal to
 * its class name. The function keeps no state of its own and only fills the registry it is given.
 */
#include "device/DeviceTypes.h"

#include "device/AnimationControll.h"
#include "device/AutoRotate.h"
#include "device/BtnClickAnim.h"
#include "device/DevelopmentAids.h"
#include "device/FPSDisplay.h"
#include "device/FixedTouchField.h"
#include "device/LampRot.h"
#include "device/ParticleManager.h"
#include "device/PerformanceAdapter.h"
#include "device/PerformanceSettings.h"
#include "device/SafeAreaController.h"
#include "device/ShaderTools.h"
#include "device/SoundManager.h"
#include "device/UIUpdate.h"
#include "device/scaleEffect.h"
#include "engine/World.h"

// The strings are what content refers to, so renaming a class must leave its string alone, odd
// spellings included, or content using the old name no longer finds the type.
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
    types.add<AnimationControll>("AnimationControll");
    types.add<BtnClickAnim>("BtnClickAnim");
    types.add<MainBtnsAnim>("MainBtnsAnim");
    types.add<LampRot>("LampRot");
    // One header can supply several types, as LampRot.h does with three; each needs its own line
    // here.
    types.add<EnableLater>("EnableLater");
    types.add<FixObj>("FixObj");
    types.add<TestScript>("TestScript");
    types.add<Probability>("Probability");
    types.add<worker>("worker");
    types.add<controller>("controller");
    // These two have no behaviour, yet content that names them depends on the entries.
    types.add<RotateUIawd>("RotateUIawd");
    types.add<Meshrender_Off>("Meshrender_Off");
    types.add<ChangeShader>("ChangeShader");
    types.add<EditShaderVarients>("EditShaderVarients");
    types.add<Effect>("Effect");
    types.add<scaleEffect>("scaleEffect");
}
