// The shop dummy's outfit applier: the bride's applier without themes, fat, mirror or runner, with a
// selection of its own that it also hands to the bride's, and a bouquet number 1 that means none.
#pragma once

#include <functional>
#include <vector>

#include "appearance/UpdateDress.h"
#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"

class UpdateDressShop : public engine::Component {
public:
    std::vector<UpdateDress::MakeOver> Dress, Hairs, Bouquet, BodyColor;
    std::vector<UpdateDress::MakeOver2> shoes;
    std::vector<engine::Ref<engine::Object>> Crown;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> BlendShapedObjs;
    engine::RoutineHandle FatRoutine;
    engine::AnimationCurve FatCurve = engine::AnimationCurve::easeInOut(0, 0, 1, 1);
    float tempFatValue = 0;

    static int dressIndex, hairsIndex, shoesIndex, bouquetIndex, CrownIndex, BodyColorIndex;
    static engine::Ref<engine::Material> dressMat, hairsMat, shoesMat, BodyColorMat;
    static void ResetStatics();

    void reflect(engine::Reflector& r) override;

    // Dresses the dummy from the saved keys. Numbers the lists no longer cover (a damaged store, a
    // shortened list) are clamped, a look beyond its item falls back to the first, and each is logged.
    void Reset();
    void Update_Dress(int index, engine::Material* mat, float Score);
    void Update_Hairs(int index, float Score, engine::Material* mat = nullptr);
    void Update_Shoes(int index, float Score = 0, engine::Material* mat = nullptr, bool CanSpawnParticles = true);
    void Update_bouquet(int index, float Score = 0);
    void Update_BodyColor(int index, engine::Material* mat = nullptr);
    void Update_Crown(int) {}
    engine::Routine Delay(std::function<void()> Callback, float t);

private:
    void later(std::function<void()> fn, float t);
    void toggleSmell(engine::Object& piece, float Score, bool allowed, ParticleType type, float scale, float raise);
    void changeEffect(ParticleType type);
    void feedback(float Score, float badVolume);
    int stored(const char* key, int low, int high);
};
