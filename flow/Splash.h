// The first scene of the build: applies the first-launch vibration default, waits for the policy
// gate, fills the loading bar for about eight seconds while the gameplay scene loads behind it,
// and carries the theme of the next gameplay load and the launch flags in process-wide statics.
#pragma once

#include <memory>
#include <string>

#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "flow/SplashCallback.h"
#include "shared/LaunchFlags.h"

namespace engine {
class Object;
class UIImage;
class ShaderVariantCollection;
class SceneLoadOperation;
}  // namespace engine

class Splash : public SplashCallback, public LaunchFlags {
public:
    static constexpr int kGamePlayBuildIndex = 1;
    static constexpr float kFillSeconds = 7;

    engine::Ref<engine::Object> Loading;
    engine::Ref<engine::UIImage> FillBar;
    engine::Ref<engine::ShaderVariantCollection> shadervarient;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void OnPolicyAccepted() override;

    // The loading routine's progress, 0 to 1 (for tools and tests).
    float progress() const { return t; }

private:
    engine::Routine LoadingRoutine();
    float t = 0;
    bool loadingStarted = false;
    std::shared_ptr<engine::SceneLoadOperation> sceneLoad;
};
