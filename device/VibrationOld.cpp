/*
 * Forwards vibration requests to the bound platform, and drops them until Bind has supplied one.
 */
#include "device/VibrationOld.h"

#include <algorithm>

#include "shared/GameData.h"

engine::Platform* VibrationOld::platform = nullptr;

void VibrationOld::Bind(engine::Platform* p) { platform = p; }

void VibrationOld::Vibrate(int64_t milliseconds) {
    if (!platform || GameData::Vibration() != 1 || milliseconds <= 0) return;
    // Capped while still 64 bits wide, so a huge request cannot wrap when narrowed.
    platform->vibrate(static_cast<int>(std::min<int64_t>(milliseconds, engine::Platform::kMaxVibrationMs)));
}

void VibrationOld::Cancel() {
    if (platform) platform->cancelVibration();
}
