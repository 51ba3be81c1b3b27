/*
 * Clears this point's children and spawns two items in their place. GenerateObj draws one score
 * and decides whether the pair is alike or opposed; Spawn then bends each score by difficulty on
 * its own and instantiates a template. The two final scores therefore need not mirror each other.
 */
#include "runner/LevelGenerator.h"

#include "engine/Content.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/Pickable.h"

using namespace engine;

void LevelGenerator::reflect(Reflector& r) {
    r.field("PickType", PickType);
    r.field("Range", Range);
    r.field("LRef", LRef);
    r.field("BoothSame", BoothSame);
    r.field("BothPositive", BothPositive);
    r.field("Dir", Dir);
    r.field("aa", aa);
}

void LevelGenerator::start() { GenerateObj(); }

void LevelGenerator::GenerateObj() {
    // A point may carry a preview pair from editing; the drawn pair replaces it.
    aa.clear();
    // Gathered first and destroyed in a second loop, because destroying a child at once would
    // change the list being walked.
    for (auto& child : object().children()) aa.emplace_back(&child->transform());
    for (auto& t : aa)
        if (t) world().destroyImmediate(&t->object());
    aa.clear();

    if (!LRef) LRef = world().findObjectOfType<LevelReferences>();
    if (!LRef) LRef = world().findObjectOfType<LevelReferences>(true);
    if (!LRef) {
        world().log().warning("LevelGenerator " + object().path() + ": no LevelReferences in the scene");
        return;
    }

    Random& random = world().random();
    float r = random.range(Range.x, Range.y);
    Dir = random.range(0, 2) == 0 ? 1 : -1;

    // BothPositive makes the alike pair certain and keeps the score as drawn; it has no effect
    // unless BoothSame is set.
    if (BoothSame && (random.range(0, 3) == 0 || BothPositive)) {
        float s = r;
        if (random.range(0, 2) == 1 && !BothPositive) s = -r;
        Vec3 h = LRef->ObjHeight(PickType);
        Spawn(s, Dir, h.x, PickType);
        Spawn(s, Dir, -h.x, PickType);
        return;
    }

    // A fit gate is always the good one of its pair and a fat gate the bad one.
    if (PickType == PickableType::Fit && r < 0) r = -r;
    // With a drawn score of -2, a fit point gives fit +2 and fat -2.
    if (PickType == PickableType::Fat && r > 0) r = -r;
    Vec3 h = LRef->ObjHeight(PickType);
    // Dir picks the side: with h.x = 1 and Dir = -1 this item stands at -1 and its partner, if its
    // h.x is also 1, at +1.
    Spawn(r, Dir, h.x * static_cast<float>(Dir), PickType);
    PickableType second = PickType == PickableType::Fit   ? PickableType::Fat
                          : PickType == PickableType::Fat ? PickableType::Fit
                                                          : PickType;
    Vec3 h2 = LRef->ObjHeight(second);
    Spawn(-r, Dir, -(h2.x * static_cast<float>(Dir)), second);
}

// Works on a copy of the score and may turn its sign, whatever the item's type.
void LevelGenerator::Spawn(float randScore, int /*Dir*/, float xValue, PickableType type) {
    Random& random = world().random();
    GameManager* gm = GameManager::instane.get();
    GameManager::GameLevel level = gm ? gm->DiffLevel : GameManager::GameLevel::Default;
    switch (level) {
        // A score of -2 becomes 3 if the draw turns it and -3 if not; a score of 2 becomes 3.
        case GameManager::GameLevel::Easy:
            if (randScore < 0) {
                int k = random.range(0, 4);
                if (k == 2 || k == 3) randScore = -randScore;
            }
            randScore *= 1.5f;
            break;
        case GameManager::GameLevel::Tough:
            if (GameManager::User_TryAgain) {
                // A retry after a failure is let off more lightly.
                if (randScore > 0 && random.range(0, 10) <= 2) randScore = -randScore;
                if (randScore < 0) randScore *= 2;
            } else {
                // Outside a retry, a score of 3.5 ends as -7 when turned and as 1 when kept.
                if (randScore > 0 && random.range(0, 10) <= 6) randScore = -randScore;
                if (randScore < 0)
                    randScore *= 2;
                else
                    randScore /= 3.5f;
            }
            break;
        case GameManager::GameLevel::Default:
            break;
    }

    if (!LRef) return;
    Prefab* prefab = LRef->GetRandomObj(type);
    if (!prefab) {
        world().log().warning("LevelGenerator " + object().path() + ": no template for " + enumName(type));
        return;
    }
    Object* copy = instantiate(*prefab, &object());
    if (!copy) return;
    Transform& t = copy->transform();
    t.setLocalPosition({xValue, LRef->ObjHeight(type).y, 0});
    Vec3 e = t.localEulerAngles();
    t.setLocalEulerAngles({e.x, 180, e.z});
    Pickable* item = copy->getComponent<Pickable>();
    // The component may sit below the template's root.
    if (!item) item = copy->getComponentInChildren<Pickable>(true);
    if (item) item->Score = randScore;
}
