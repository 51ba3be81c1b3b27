// The applier that dresses the first copy of the bride on the redress screen. The bride's own
// applier forwards every change of the run here first, so the copy shows what she wears now. It
// never puts a new smell on a dress, hair, shoe or bouquet, and it carries a crown row of its own.
// It gives no feedback: the bride's applier has already buzzed and sounded for the change, and a
// second buzz and sound from a copy nobody sees would double every pick.
#pragma once

#include <vector>

#include "appearance/UpdateDress.h"
#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"

class UpdateReDress : public engine::Component {
public:
    using MakeOverW = UpdateDress::MakeOver;
    using MakeOver2W = UpdateDress::MakeOver2;

    std::vector<MakeOverW> Dress;
    std::vector<MakeOverW> Hairs;
    std::vector<MakeOverW> Bouquet;
    std::vector<MakeOverW> BodyColor;
    std::vector<MakeOverW> ChineseDress;
    std::vector<MakeOverW> Chinese_Crown;
    std::vector<MakeOver2W> shoes;
    std::vector<engine::Ref<engine::Object>> Crown;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> BlendShapedObjs;
    engine::Ref<engine::Object> chineseHair;
    engine::RoutineHandle FatRoutine;
    engine::AnimationCurve FatCurve = engine::AnimationCurve::easeInOut(0, 0, 1, 1);
    float tempFatValue = 0;

    // The copy's own memory of what it wears, apart from the bride's.
    static int dressIndex, hairsIndex, shoesIndex, bouquetIndex, CrownIndex, BodyColorIndex, chineseCrownIndex;
    static engine::Ref<engine::Material> dressMat, hairsMat, shoesMat, BodyColorMat;
    static void ResetStatics();

    void reflect(engine::Reflector& r) override;

    virtual void Update_Dress(int index, engine::Material* mat, float Score);
    virtual void Update_ChineseDress(int index, float Score);
    virtual void Update_IndianDress(engine::Material* mat, float Score);
    virtual void Update_Hairs(int index, float Score, engine::Material* mat);
    virtual void Update_Shoes(int index, float Score, engine::Material* mat, bool CanSpawnParticles);
    virtual void Update_bouquet(int index, float Score);
    virtual void Update_ChineseCrown(int index, float Score);
    virtual void Update_BodyColor(int index, engine::Material* mat);
    virtual void ChineseUpdate();
    virtual void IndianUpdate();
    void Update_Crown(int index);

private:
    enum class DressKind { Default, Chinese, Indian };
    void deferDress(DressKind kind, int index, engine::Material* mat, float Score);
    void wearDress(DressKind kind, int index, engine::Ref<engine::Material> mat, float Score);
    void wearBodyColor(int index);
    void addSmellTrail(engine::Object& piece, float Score, ParticleType type, float scale, float raise);
};
