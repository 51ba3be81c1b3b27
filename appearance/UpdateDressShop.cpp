/*
 * Dresses the shop dummy from the saved numbers. Reset reads each number through a range check,
 * turns the saved look into a material and applies both through the shared base. Delayed changes
 * run as routines on the dummy itself, and what it remembers is passed on to the bride's static
 * memory.
 */
#include "appearance/UpdateDressShop.h"

#include <algorithm>
#include <string>

#include "appearance/OutfitPieces.h"
#include "appearance/UpdateDress.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;
using namespace outfit;

static const StaticReset resetShopStatics(&UpdateDressShop::ResetStatics);

void UpdateDressShop::reflect(Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("Bouquet", Bouquet);
    r.field("BodyColor", BodyColor);
    r.field("shoes", shoes);
    r.field("Crown", Crown);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("FatCurve", FatCurve);
}

// A delay of zero or less still waits for the next frame, so the callback does not run inside the
// call that asked for it. It is taken by value, which keeps it alive while the routine is
// suspended.
Routine UpdateDressShop::Delay(std::function<void()> Callback, float t) {
    if (t > 0)
        co_await wait(t);
    else
        co_await nextFrame();
    if (Callback) Callback();
}

bool UpdateDressShop::later(std::function<void()> fn, float t) {
    startRoutine(Delay(std::move(fn), t));
    return true;
}

void UpdateDressShop::alsoRemember(Piece piece, int index, Material* mat) { UpdateDress::Remember(piece, index, mat); }

int UpdateDressShop::stored(const char* key, int low, int high) {
    int v = GameData::Store().getInt(key, 0);
    // An empty range must leave before the clamp, which is undefined when high is below low.
    if (high < low) return low;
    if (v < low || v > high) {
        world().log().warning(std::string("\"") + key + "\" " + std::to_string(v) + " is outside " +
                              std::to_string(low) + ".." + std::to_string(high) + " of the shop's lists: clamped");
        // With four dresses the range is 0..3, so a saved 9 becomes 3 and a saved -1 becomes 0.
        v = std::clamp(v, low, high);
    }
    return v;
}

void UpdateDressShop::Reset() {
    Log& log = world().log();
    KeyValueStore& store = GameData::Store();
    if (!Dress.empty()) {
        int d = stored("DressNum", 0, count(Dress) - 1);
        Update_Dress(
            d, storedVariant(Dress[static_cast<size_t>(d)].cleanMat, store.getInt("DressMat", 0), "DressMat", log), 0);
    }
    Update_BodyColor(0, nullptr);
    if (!Hairs.empty()) {
        int h = stored("HairsNum", 0, count(Hairs) - 1);
        Update_Hairs(
            h, 0, storedVariant(Hairs[static_cast<size_t>(h)].cleanMat, store.getInt("HairsMat", 0), "HairsMat", log));
    }
    // Shoes count from 1 and 0 means none: a saved 3 reads shoes[2], and an empty list can only
    // give 0.
    int s = stored("ShoesNum", 0, count(shoes));
    if (s > 0)
        Update_Shoes(
            s, 0,
            storedVariant(shoes[static_cast<size_t>(s - 1)].cleanMat, store.getInt("ShoesMat", 0), "ShoesMat", log),
            false);
    if (!Bouquet.empty()) Update_bouquet(stored("BouqeNum", 0, count(Bouquet)), 0);
}
