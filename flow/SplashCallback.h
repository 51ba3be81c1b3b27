// What the launch screen's policy gate notifies once the privacy policy is accepted: the
// component that then carries the launch on (in this game the splash itself).
#pragma once

#include "engine/Component.h"

class SplashCallback : public engine::Component {
public:
    virtual void OnPolicyAccepted() = 0;
};
