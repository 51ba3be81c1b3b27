// The vibrator behind the player's vibration switch: requests buzz only while the switch is on,
// and a cancel always reaches the device.
#include <gtest/gtest.h>

#include <memory>

#include "device/VibrationOld.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "session/GameSession.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

TEST(VibrationOldTest, BuzzesOnlyWhileTheSwitchIsOnAndAlwaysCancels) {
    GameSession session(1);
    World& world = session.world();
    auto& log = world.system<Platform>().events();
    struct Case {
        int onOff;
        size_t buzzes;
    };
    for (Case c : {Case{1, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.onOff);
        GameData::Vibration(c.onOff);
        log.take();
        VibrationOld::Vibrate(40);
        VibrationOld::Vibrate(20);
        VibrationOld::Cancel();
        size_t buzzes = 0, cancels = 0;
        for (auto& e : log.events()) {
            if (e.kind == "vibrate") ++buzzes;
            if (e.kind == "vibrateCancel") ++cancels;
        }
        EXPECT_EQ(buzzes, c.buzzes);
        EXPECT_EQ(cancels, 1u);
        if (c.buzzes) {
            EXPECT_EQ(log.events().front().fields["ms"], 40);
        }
    }
    VibrationOld::Bind(nullptr);
    VibrationOld::Vibrate(40);  // no platform: nothing to do, nothing to crash
}

}  // namespace
