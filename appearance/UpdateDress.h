// The bride's outfit applier: shows one piece per category (dress, hair, shoes, bouquet, crown,
// body colour), paints it, leaves a smell on a bad pick, gives the pick's feedback, remembers the
// outfit for the rest of the process, and morphs her body between slim and fat.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "shared/SharedTypes.h"

class BrideRole;
class UpdateReDress;

class UpdateDress : public engine::Component {
public:
    struct MakeOver {
        engine::Ref<engine::Object> Object;
        std::vector<engine::Ref<engine::Material>> cleanMat;
        std::vector<engine::Ref<engine::Material>> badMat;
        void reflect(engine::Reflector& r) {
            r.field("Object", Object);
            r.field("cleanMat", cleanMat);
            r.field("badMat", badMat);
        }
    };
    // A pair of shoes is several parts, each shown and painted on its own.
    struct MakeOver2 {
        std::vector<engine::Ref<engine::Renderer>> Object;
        std::vector<engine::Ref<engine::Material>> cleanMat;
        engine::Ref<engine::Material> badMat;
        void reflect(engine::Reflector& r) {
            r.field("Object", Object);
            r.field("cleanMat", cleanMat);
            r.field("badMat", badMat);
        }
    };

    std::vector<MakeOver> Dress;
    std::vector<MakeOver> Hairs;
    std::vector<MakeOver> Bouquet;
    std::vector<MakeOver> BodyColor;
    std::vector<MakeOver> ChineseDress;
    std::vector<MakeOver> Chinese_Crown;
    std::vector<MakeOver2> shoes;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> BlendShapedObjs;
    engine::Ref<engine::Object> chineseHair;
    engine::Ref<UpdateReDress> _UpdateReDress;
    engine::RoutineHandle FatRoutine;
    engine::AnimationCurve FatCurve = engine::AnimationCurve::easeInOut(0, 0, 1, 1);
    float tempFatValue = 0;

    // The outfit worn in this process; it outlives scene loads and is never saved.
    static int dressIndex, hairsIndex, shoesIndex, bouquetIndex, CrownIndex, BodyColorIndex;
    static engine::Ref<engine::Material> dressMat, hairsMat, shoesMat, BodyColorMat;
    // Kept apart from the bouquet so a Chinese level does not change the bouquet a Default level restores.
    static int chineseCrownIndex;
    // Back to a fresh launch.
    static void ResetStatics();

    static constexpr int kIndianDress = 7;

    void reflect(engine::Reflector& r) override;
    // Chinese and Indian levels are dressed here; the runner's reset dresses Default levels only.
    // A Chinese level also takes off the Default dress the model starts in.
    void start() override;

    void Update_Dress(int index, engine::Material* mat, float Score);
    void Update_ChineseDress(int index, engine::Material* mat, float Score);
    void Update_IndianDress(engine::Material* mat, float Score);
    void Update_Hairs(int index, float Score, engine::Material* mat = nullptr);
    void Update_Shoes(int index, float Score = 0, engine::Material* mat = nullptr, bool CanSpawnParticles = true);
    void Update_bouquet(int index, float Score = 0);
    void Update_ChineseCrown(int index, float Score = 0);
    void Update_BodyColor(int index, engine::Material* mat = nullptr);
    // The crown row lives on the redress copy only.
    void Update_Crown(int) {}
    void Update_Fat(float value);
    engine::Routine FatAnim(float value);
    void AutoDress();
    void loadPrevious();
    void loadSplash_Previous();
    void ChineseUpdate();
    void IndianUpdate();

private:
    enum class DressKind { Default, Chinese, Indian };
    struct Smell {
        ParticleType type;
        float scale;
        float raise;
    };

    void wearDress(DressKind kind, int index, engine::Ref<engine::Material> mat, float Score);
    void wearBodyColor(int index);
    void deferDress(DressKind kind, int index, engine::Material* mat, float Score);
    void toggleSmell(engine::Object& piece, float Score, bool allowed, Smell smell);
    void changeEffect(ParticleType type);
    void feedback(float Score, float badVolume);
    BrideRole* runner() const;
};
