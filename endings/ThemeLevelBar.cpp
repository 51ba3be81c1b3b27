/*
 * Decides on enabling whether a bar is shown, then lights its segments one by one in a routine.
 * Subclasses supply the range and the count through Shown and Lit.
 */
#include "endings/ThemeLevelBar.h"

#include <string>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;

void ThemeLevelBar::reflect(Reflector& r) { r.field("OnImgs", OnImgs); }

void ThemeLevelBar::onEnable() {
    int v = GameData::VisibleLevelId();
    // Lit is asked only after Shown has agreed, which keeps counts such as v - 2 from going
    // negative.
    if (!Shown(v)) {
        object().setActive(false);
        return;
    }
    int count = Lit(v);
    // The long bar asks for 10 segments at v = 9; the cap keeps StartWorking's index inside
    // OnImgs.
    if (count > static_cast<int>(OnImgs.size())) {
        world().log().error(typeName() + " on " + object().path() + ": " + std::to_string(count) +
                            " segments to light but OnImgs holds " + std::to_string(OnImgs.size()));
        count = static_cast<int>(OnImgs.size());
    }
    startRoutine(StartWorking(count));
}

Routine ThemeLevelBar::StartWorking(int count) {
    for (int i = 0; i < count; ++i) {
        if (OnImgs[i]) OnImgs[i]->setActive(true);
        co_await wait(0.03f);
    }
}

void FitIndianLvlBar::onEnable() {
    world().log().debug("Visible ID : " + std::to_string(GameData::VisibleLevelId()));
    ThemeLevelBar::onEnable();
}

bool FitIndianLvlBar1::Shown(int v) const { return v <= 2 && GameData::IndianVisibleLevelId() == 0; }

bool FitChineseLvlBar1::Shown(int v) const { return v >= 3 && v <= 4 && GameData::ChineseVisibleLevelId() == 0; }
