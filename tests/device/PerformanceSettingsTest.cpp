// The performance tier a phone gets from its memory and cores, what the tier applies at start-up,
// and how a low battery or a low-memory warning lowers it, once and without compounding.
#include <gtest/gtest.h>

#include <memory>

#include "device/PerformanceAdapter.h"
#include "device/PerformanceSettings.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "session/GameSession.h"

using namespace engine;

namespace {

// Starts a session on a described phone and checks the performance tier chosen and its effects on
// the renderer, the clock and the camera. A launch writes memory, cores and battery into the fake
// device's profile and then adds PerformanceSettings, which chooses at once, before a frame is
// stepped. Results are read from its static profile and flags, the render system and the world's
// time. Later tests raise low-memory warnings through the platform, or add further components, to
// see what changes after start-up.
struct Phone {
    int memoryMB = 8192;
    int cpus = 8;
    // With these defaults the battery does not count as low: an Unknown status at 0.10 would, but
    // a level of -1 does not.
    float battery = -1;
    BatteryStatus status = BatteryStatus::Unknown;
};

class PerformanceSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<GameSession> session;
    World* world = nullptr;
    PerformanceSettings* settings = nullptr;

    // A new process on this phone, with the settings object created as the game's services are.
    void launch(const Phone& phone) {
        // Assigning alone would build the new session while the old one was still alive; resetting
        // first keeps the two from overlapping.
        session.reset();
        session = std::make_unique<GameSession>(1);
        world = &session->world();
        // The profile must be complete before the component is added below, since adding it is
        // what makes the choice.
        DeviceProfile& d = world->system<Platform>().fakeDevice()->profile;
        d.systemMemoryMB = phone.memoryMB;
        d.processorCount = phone.cpus;
        d.batteryLevel = phone.battery;
        d.batteryStatus = phone.status;
        settings = world->createObject("PerformanceSettings")->addComponent<PerformanceSettings>();
    }

    RenderSystem& render() { return world->system<RenderSystem>(); }
    // The size drawn after the tier's factor is applied; on the 1080 x 1920 screen a factor of 0.9
    // gives 972 x 1728.
    Resolution drawn() { return {render().screen().width(), render().screen().height(), 0}; }
};

TEST_F(PerformanceSettingsTest, TheTierComesFromMemoryAndCores) {
    struct Case {
        int memoryMB, cpus, index;
    };
    // The memory limits belong to the lower tier: 1024 gives 0 and 1025 gives 1. From 2049 to 6144
    // MB a phone with 4 cores is held at 1 where 5 are enough for the higher tier; above 6144 the
    // cores no longer matter, so 6145 MB with 1 core gives 5.
    const Case cases[] = {
        {512, 8, 0},  {1024, 8, 0}, {1025, 8, 1}, {2048, 8, 1}, {2049, 4, 1}, {2049, 5, 2},
        {3072, 4, 1}, {3072, 8, 2}, {3073, 8, 3}, {4096, 4, 1}, {4096, 8, 3}, {4097, 8, 4},
        {6144, 5, 4}, {6144, 4, 1}, {6145, 1, 5}, {8192, 4, 5}, {8192, 8, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerformanceSettings::RamIndex(c.memoryMB, c.cpus), c.index) << c.memoryMB << " MB, " << c.cpus;
}

TEST_F(PerformanceSettingsTest, StartUpAppliesTheTiersNormalValues) {
    struct Case {
        Phone phone;
        int quality, fps, width, height;
        bool rotate, spectators, particles;
    };
    // The widths are 0.5, 0.6, 0.8, 0.9 and 1.0 of 1080. With 4 cores, 3072 and 4096 MB fall back
    // to the row of 2048 MB, while 4096 MB with 8 cores is where 60 fps and the three extras come
    // on.
    const Case cases[] = {
        {{1024, 4}, 0, 30, 540, 960, false, false, false},  {{2048, 8}, 1, 30, 648, 1152, false, false, false},
        {{3072, 4}, 1, 30, 648, 1152, false, false, false}, {{3072, 8}, 2, 30, 864, 1536, false, false, false},
        {{4096, 4}, 1, 30, 648, 1152, false, false, false}, {{4096, 8}, 2, 60, 972, 1728, true, true, true},
        {{6144, 8}, 3, 60, 1080, 1920, true, true, true},   {{8192, 4}, 3, 60, 1080, 1920, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phone.memoryMB) + " MB, " + std::to_string(c.phone.cpus) + " cores");
        launch(c.phone);
        const PerformanceData& p = PerformanceSettings::CurrentProfile;
        EXPECT_TRUE(PerformanceSettings::hasInitialized);
        EXPECT_FALSE(PerformanceSettings::BatteryWasLow);
        EXPECT_EQ(render().qualityLevel(), c.quality);
        EXPECT_EQ(render().quality().targetFrameRate, c.fps);
        EXPECT_EQ(drawn().width, c.width);
        EXPECT_EQ(drawn().height, c.height);
        // This is the full size, not the scaled one, so a later lowering has an unscaled size to
        // start from.
        EXPECT_EQ(settings->DefaultResolution, (Vec2{1080, 1920})) << "the start-up resolution is kept";
        EXPECT_EQ(p.ObjectShouldRotate, c.rotate);
        EXPECT_EQ(p.SpawnSidePlayers, c.spectators);
        EXPECT_EQ(p.CanSpawnParticles, c.particles);
        EXPECT_FLOAT_EQ(world->time().fixedDeltaTime(), 0.02f) << "the physics step is left alone";
    }
}

TEST_F(PerformanceSettingsTest, ADischargingLowBatteryStartsOnTheLowValues) {
    struct Case {
        float level;
        BatteryStatus status;
        bool low;
    };
    // The limit of 0.15 is included and 0.16 is not. Unknown is treated like Discharging, Charging
    // rules the lowering out, and a level of 0 or below does not count as low.
    const Case cases[] = {
        {0.10f, BatteryStatus::Discharging, true}, {0.15f, BatteryStatus::Discharging, true},
        {0.10f, BatteryStatus::Unknown, true},     {0.16f, BatteryStatus::Discharging, false},
        {0.10f, BatteryStatus::Charging, false},   {0.0f, BatteryStatus::Discharging, false},
        {-1.0f, BatteryStatus::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + enumName(c.status));
        // A 4 GB phone with 8 cores: 60 fps at 0.9 normally, 30 fps at 0.8 when lowered.
        launch({4096, 8, c.level, c.status});
        EXPECT_EQ(PerformanceSettings::BatteryWasLow, c.low);
        EXPECT_EQ(render().quality().targetFrameRate, c.low ? 30 : 60);
        EXPECT_EQ(drawn().width, c.low ? 864 : 972);
        EXPECT_EQ(drawn().height, c.low ? 1536 : 1728);
        // Lowering also doubles the physics step, from 0.02 s to 0.04 s, which halves the physics
        // steps per second.
        EXPECT_FLOAT_EQ(world->time().fixedDeltaTime(), c.low ? 0.04f : 0.02f);
        EXPECT_EQ(settings->ResAlreadyOptimzied, c.low);
    }
}

TEST_F(PerformanceSettingsTest, LowMemoryWarningsLowerOnceWhenTheRemoteSettingAllowsIt) {
    struct Case {
        const char* gate;  // "unbound", "true", "false"
        bool lowers;
    };
    for (Case c : {Case{"unbound", true}, Case{"true", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.gate);
        launch({4096, 8});
        bool allow = std::string(c.gate) == "true";
        // An empty function is the unbound case and still permits lowering; a bound one is asked
        // and its answer decides.
        PerformanceSettings::OptimizeOnLowMemory =
            std::string(c.gate) == "unbound" ? std::function<bool()>{} : [allow] { return allow; };
        // Counted beforehand because start-up may have asked for collections too; what matters is
        // the one more that a lowering adds.
        int collects = world->system<Resources>().garbageCollectionRequests();
        world->step(0.02f);
        world->system<Platform>().raiseLowMemory();
        EXPECT_EQ(render().quality().targetFrameRate, c.lowers ? 30 : 60);
        EXPECT_EQ(drawn().width, c.lowers ? 864 : 972);
        EXPECT_FLOAT_EQ(world->time().fixedDeltaTime(), c.lowers ? 0.04f : 0.02f);
        EXPECT_EQ(world->system<Resources>().garbageCollectionRequests(), collects + (c.lowers ? 1 : 0));

        // A second warning lowers nothing further: the resolution stays at the low factor of the
        // start-up size rather than compounding.
        world->system<Platform>().raiseLowMemory();
        // Still 0.8 of 1080. Applying the factor again to the 864 already drawn would give about
        // 691.
        EXPECT_EQ(drawn().width, c.lowers ? 864 : 972);
        EXPECT_EQ(drawn().height, c.lowers ? 1536 : 1728);
        // The gate is static and outlives the session, so a refusal left behind would reach the
        // tests that run afterwards.
        PerformanceSettings::OptimizeOnLowMemory = nullptr;
    }
}

// Listening follows the enabled state: the warning raised while disabled leaves 60 fps, and the
// one raised after enabling again brings 30.
TEST_F(PerformanceSettingsTest, ADisabledSettingsObjectHearsNoWarnings) {
    launch({4096, 8});
    world->step(0.02f);
    settings->setEnabled(false);
    world->system<Platform>().raiseLowMemory();
    EXPECT_EQ(render().quality().targetFrameRate, 60);
    settings->setEnabled(true);
    world->system<Platform>().raiseLowMemory();
    EXPECT_EQ(render().quality().targetFrameRate, 30);
}

// The choice belongs to the session's first copy. With 8192 MB a fresh choice would give tier 5
// and a width of 1080, so tier 0 and 540 show that the second copy did not choose again.
TEST_F(PerformanceSettingsTest, TheFirstCopyChoosesOnceAndLaterCopiesLeave) {
    launch({1024, 4});
    Ref<Object> first(&settings->object());
    // The device gets better later in the same process: the choice stands.
    world->system<Platform>().fakeDevice()->profile.systemMemoryMB = 8192;
    Object* another = world->createObject("Another");
    another->addComponent<PerformanceSettings>();
    // Watched through a Ref because the object is expected to be gone after the step, when the
    // plain pointer could no longer be used.
    Ref<Object> second(another);
    world->step(0.02f);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second) << "a later copy destroys its own object";
    EXPECT_EQ(PerformanceSettings::CurrentProfile, PerformanceSettings::Profiles()[0]);
    EXPECT_EQ(render().qualityLevel(), 0);
    EXPECT_EQ(drawn().width, 540);
}

// One distance, 20 on this 2 GB phone, goes to the lens or the fog depending on the adapter's
// kind. The lens gets it as the component is added, so the virtual camera has to be on the object
// first; the fog gets it here when Optimize is called by hand after the kind is changed.
TEST_F(PerformanceSettingsTest, TheAdapterHandsTheFarDistanceToTheLensOrTheFog) {
    launch({2048, 8});
    Object* cam = world->createObject("Cam");
    auto* lens = cam->addComponent<VirtualCamera>();
    auto* a = cam->addComponent<PerformanceAdapter>();
    EXPECT_FLOAT_EQ(lens->lens.farClipPlane, 20) << "at creation, when OnAwake";
    a->m_PerfromanceType = PerformanceAdapter::PerfromanceType::FogSettings;
    a->Optimize();
    EXPECT_FLOAT_EQ(render().renderSettings().fogEndDistance, 20);
    // Without a virtual camera on its object the lens kind does nothing.
    Object* bare = world->createObject("Bare");
    EXPECT_NO_FATAL_FAILURE(bare->addComponent<PerformanceAdapter>());
}

}  // namespace
