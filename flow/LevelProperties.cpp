/*
 * Loads a level's track content from its resource path and spawns it at the level root. Reset
 * clears the old copy, then starts a routine that fills obj once the load is done; contentReady
 * follows that routine.
 */
#include "flow/LevelProperties.h"

#include "engine/Resources.h"
#include "engine/World.h"

using namespace engine;

const std::vector<std::pair<LevelProperties::EndingBasedOn, const char*>>&
EnumNames<LevelProperties::EndingBasedOn>::list() {
    static const std::vector<std::pair<LevelProperties::EndingBasedOn, const char*>> names{
        {LevelProperties::EndingBasedOn::Confidance, "Confidance"}, {LevelProperties::EndingBasedOn::Fat, "Fat"}};
    return names;
}

void LevelProperties::reflect(Reflector& r) {
    r.field("StartPosition", StartPosition);
    r.field("FloorColor", FloorColor);
    r.field("diamondColor", diamondColor);
    r.field("List", List);
    r.field("LevelType", LevelType);
    r.field("EndingStyle", EndingStyle);
    r.field("haveSquad", haveSquad);
    r.field("Path", Path);
    r.field("obj", obj);
}

void LevelProperties::remove() {
    if (obj) world().destroyImmediate(obj.get());
    obj.reset();
}

void LevelProperties::Reset() {
    remove();
    // Without this stop, a load still under way could spawn its copy after the newer one and leave
    // obj pointing at only one of the two.
    loading.stop();
    loading = startRoutine(LoadContent());
}

Routine LevelProperties::LoadContent() {
    // A level without a path ends here, so contentReady turns true with obj null.
    if (Path.empty()) co_return;
    auto request = world().system<Resources>().loadAsync(Path);
    co_await request;
    auto* prefab = request->resultAs<Prefab>();
    if (!prefab) {
        world().log().error("level content \"" + Path + "\" of \"" + object().name + "\" is not a prefab");
        co_return;
    }
    obj = instantiate(*prefab, transform().position(), transform().rotation(), &object());
}
