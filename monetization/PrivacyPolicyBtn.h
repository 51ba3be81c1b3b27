// The privacy policy button: opens the policy page in the browser.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class PrivacyPolicyBtn : public engine::Component {
public:
    void reflect(engine::Reflector& r) override;
    void VisitWebsite();
};
