// The device's vibrator, behind the player's vibration switch.
#pragma once

#include <cstdint>

#include "engine/Device.h"

class VibrationOld {
public:
    // The platform every request goes to; the app binds the world's at start-up.
    static void Bind(engine::Platform* platform);
    static void Vibrate(int64_t milliseconds);
    // Stops a running vibration whatever the switch says.
    static void Cancel();

private:
    static engine::Platform* platform;
};
