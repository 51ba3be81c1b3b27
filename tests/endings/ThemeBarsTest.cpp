// The six theme ending bars: which of them shows at each count of levels done, how many segments
// each lights (0.03 s apart), relighting when shown again, and a bar with too few segments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "endings/ThemeLevelBar.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "shared/GameData.h"
#include "tests/support/SessionTest.h"

using namespace engine;

namespace {

// Each test builds a bar with dark segments in an inactive object, activates it, steps time so the
// segments can light, and counts those that are on. On being shown, a bar reads the level counts
// from GameData and switches its own object off when it is out of range. The counts therefore have
// to be set before the bar is activated.
class ThemeBarsTest : public SessionTest {
protected:
    void SetUp() override { startSession(1); }

    template <class Bar>
    Bar* build(int segments) {
        world->beginConstruction();
        Object* o = world->createObject("Bar");
        // Switched off before the component is added, so the bar first wakes when a test activates
        // it, with OnImgs already filled.
        o->setActive(false);
        Bar* bar = o->addComponent<Bar>();
        for (int i = 0; i < segments; ++i) {
            Object* s = world->createObject("On" + std::to_string(i), o);
            s->setActive(false);
            bar->OnImgs.push_back(s);
        }
        world->endConstruction();
        return bar;
    }
    void run(float seconds) {
        // Rounded rather than cut off, since a quotient just below 50 would otherwise lose a step.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.01f)); i < n; ++i) world->step(0.01f);
    }
    static int lit(const ThemeLevelBar& bar) {
        int n = 0;
        for (auto& s : bar.OnImgs) n += s->activeSelf();
        return n;
    }
    // Shows the bar at `v` levels done and lets its segments light; -1 when it hid itself.
    template <class Bar>
    int showAt(int v, int indianDone = 0, int chineseDone = 0) {
        GameData::VisibleLevelId(v);
        GameData::IndianVisibleLevelId(indianDone);
        GameData::ChineseVisibleLevelId(chineseDone);
        Bar* bar = build<Bar>(10);
        bar->object().setActive(true);
        // Enough for all ten segments: the first lights at once and the other nine take 9 x 0.03 =
        // 0.27 s.
        run(0.5f);
        // -1 keeps a hidden bar apart from one that shows with nothing lit, such as
        // FitIndianLvlBar at v = 0.
        int result = bar->object().activeSelf() ? lit(*bar) : -1;
        world->destroyImmediate(&bar->object());
        return result;
    }
};

TEST_F(ThemeBarsTest, EachBarShowsInItsRangeOnlyAndLightsItsSegmentCount) {
    // Segments lit for v = 0..10 (-1: hidden), with no theme level played yet.
    struct Row {
        const char* name;
        // Each bar is a type of its own, so a callable wraps its showAt instantiation and lets one
        // loop run them all.
        std::function<int(int)> at;
        std::vector<int> lit;
    };
    // Within their ranges the Indian bars light v segments, the Chinese bars v - 2 and the FitFait
    // bars v + 1, so v = 3 gives 1 on a Chinese bar and v = 9 gives 10 on a FitFait bar.
    const Row rows[] = {
        {"FitIndianLvlBar",
         [this](int v) { return showAt<FitIndianLvlBar>(v); },
         {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"FitIndianLvlBar1",
         [this](int v) { return showAt<FitIndianLvlBar1>(v); },
         {0, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"FitChineseLvlBar",
         [this](int v) { return showAt<FitChineseLvlBar>(v); },
         {-1, -1, 0, 1, -1, -1, -1, -1, -1, -1, -1}},
        {"FitChineseLvlBar1",
         [this](int v) { return showAt<FitChineseLvlBar1>(v); },
         {-1, -1, -1, 1, 2, -1, -1, -1, -1, -1, -1}},
        {"FitFaitLvlBar", [this](int v) { return showAt<FitFaitLvlBar>(v); }, {-1, -1, -1, -1, 5, 6, 7, 8, 9, 10, -1}},
        {"FitFaitLvlBar1",
         [this](int v) { return showAt<FitFaitLvlBar1>(v); },
         {-1, -1, -1, -1, -1, 6, 7, 8, 9, 10, -1}},
    };
    for (const Row& row : rows)
        for (int v = 0; v <= 10; ++v) EXPECT_EQ(row.at(v), row.lit[v]) << row.name << " at v = " << v;
}

TEST_F(ThemeBarsTest, SecondBarsLeaveForGoodOnceTheirThemeWasPlayed) {
    // One level done is within this bar's range, so only the theme's own count can hide it. The
    // first bar, checked next, ignores that count.
    EXPECT_EQ(showAt<FitIndianLvlBar1>(1, 1, 0), -1);
    EXPECT_EQ(showAt<FitIndianLvlBar>(1, 1, 0), 1);
    EXPECT_EQ(showAt<FitChineseLvlBar1>(3, 0, 1), -1);
    EXPECT_EQ(showAt<FitChineseLvlBar>(3, 0, 1), 1);
}

TEST_F(ThemeBarsTest, SegmentsLightOneAfterAnotherAndAgainWhenShownAgain) {
    GameData::VisibleLevelId(9);
    auto* bar = build<FitFaitLvlBar>(10);
    bar->object().setActive(true);  // the first segment lights at once, then one every 0.03 s
    EXPECT_EQ(lit(*bar), 1);
    run(0.1f);
    // One at the start and three more at 0.03, 0.06 and 0.09 s.
    EXPECT_EQ(lit(*bar), 4);
    run(0.3f);
    EXPECT_EQ(lit(*bar), 10);
    bar->object().setActive(false);
    bar->object().setActive(true);
    EXPECT_EQ(lit(*bar), 10);  // segments are only ever shown
}

TEST_F(ThemeBarsTest, ABarWithTooFewSegmentsLightsWhatItHas) {
    GameData::VisibleLevelId(9);
    // Nine levels done ask for ten segments, so lighting has to stop at the fourth and log the
    // shortfall.
    auto* bar = build<FitFaitLvlBar>(4);
    bar->object().setActive(true);
    run(0.5f);
    EXPECT_EQ(lit(*bar), 4);
    EXPECT_TRUE(world->log().contains("10 segments to light but OnImgs holds 4"));
}

}  // namespace
