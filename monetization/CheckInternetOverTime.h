// Looks at the network reachability once a second of real time and reports only the changes.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Signal.h"

class CheckInternetOverTime : public engine::Component {
public:
    float timer = 0;
    // Starts false, so a device that is offline from the start hears nothing until the network
    // comes and goes again.
    bool status = false;
    engine::Signal<bool> OnStatusChanged;

    void reflect(engine::Reflector& r) override;
    void update() override;
};
