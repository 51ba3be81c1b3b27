// The launch screen's privacy-policy gate: a first launch waits on the policy panel until the
// player accepts; then the ad facade starts its networks and the splash is told to go on.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

namespace engine {
class Object;
}
class SplashCallback;

class SplashManager : public engine::Component {
public:
    static constexpr const char* kPolicyPanelPath = "Prefabs/PolicyPanel";

    engine::Ref<SplashCallback> Callback;
    engine::Ref<engine::Object> PolicyPanel;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void Accept();
    void VisitWebsite();
    void OnPolicyAccepted();

private:
    void ShowPolicyPanel();
    bool accepted = false;
};
