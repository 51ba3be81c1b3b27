/*
 * Destroys the skinned meshes of the dresses outside the current theme when the component is
 * enabled. Splash::ThemeName must be set by then, as nothing here brings a destroyed mesh back.
 */
#include "appearance/DressCalculate.h"

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/Splash.h"

using namespace engine;

namespace {

void stripMesh(const Ref<Object>& o) {
    if (!o) return;
    if (auto* mesh = o->getComponent<SkinnedMeshRenderer>()) o->world().destroy(mesh);
}

}  // namespace

void DressCalculate::reflect(Reflector& r) {
    r.field("Default_Dresses", Default_Dresses);
    r.field("Chinese_Dresses", Chinese_Dresses);
    r.field("IndianDress", IndianDress);
}

void DressCalculate::onEnable() {
    const std::string& theme = Splash::ThemeName;
    if (theme == "Chinese") {
        for (auto& d : Default_Dresses) stripMesh(d);
        stripMesh(IndianDress);
    } else if (theme == "Indian") {
        for (auto& d : Chinese_Dresses) stripMesh(d);
        for (auto& d : Default_Dresses) stripMesh(d);
    } else {
        // Any name but the two above, an empty one included, keeps the default dresses.
        for (auto& d : Chinese_Dresses) stripMesh(d);
        stripMesh(IndianDress);
    }
}
