/*
 * Puts one of two scenery prefabs under this object each time it is enabled, choosing by level
 * number and theme.
 */
#include "meta/AB_Switch.h"

#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "flow/Splash.h"
#include "shared/GameData.h"

using namespace engine;

void AB_Switch::reflect(Reflector& r) {
    r.field("FatPath", FatPath);
    r.field("WeddingPath", WeddingPath);
    r.field("Envi", Envi);
}

void AB_Switch::onEnable() {
    // Both conditions must hold for FatPath: level number 10 is the first to get it, and another
    // theme stays on WeddingPath at any level.
    const std::string& path = GameData::LevelNo() > 9 && Splash::ThemeName == "Default" ? FatPath : WeddingPath;
    Prefab* templ = world().system<Resources>().loadPrefab(path);
    // Checked before the old scenery is destroyed, so a failed load leaves it standing.
    if (!templ) {
        world().log().error("AB_Switch on " + object().path() + ": no environment at \"" + path + "\"");
        return;
    }
    // Shown again, the scenery is replaced rather than stacked.
    if (Envi) world().destroy(Envi.get());
    Envi = instantiate(*templ, &object());
}
