// The privacy-policy panel of a first launch: an accept button that lets the game go on, and a
// button that opens the policy in the browser.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Reflect.h"

namespace engine {
class Button;
}

class SplashPolicyPanel : public engine::Component {
public:
    engine::Ref<engine::Button> m_AcceptBtn;
    engine::Ref<engine::Button> m_PolicyBtn;

    void reflect(engine::Reflector& r) override;
    // The buttons call these while `owner` exists.
    void SetListeners(const engine::Trackable* owner, std::function<void()> onAccept, std::function<void()> onVisit);
};
