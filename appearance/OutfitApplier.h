// What the running bride's outfit applier, her copy on the redress screen and the shop's dummy have
// in common: the lists of pieces, the memory of what is worn, and the steps of every change
// (deferred dress switches, clamping per category, painting, stains, the body colour, the fat morph,
// the reward's random outfit and the restores at level start). They differ only in what they tell
// the player, which stains they keep, what times a change, whether a low-end phone goes without the
// effects, whether a runner reacts, where the bouquets start and whose memory also keeps the
// outfit, which each says through the hooks below.
//
// `Self` is the applier itself: each one remembers its outfit in statics of its own.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "shared/SharedTypes.h"

class BrideRole;

// The records of one wearable piece, the same on the bride, her redress copy and the shop dummy.
struct OutfitRecords {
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
    enum class Piece { Dress, ChineseDress, IndianDress, Hair, Shoes, Bouquet, ChineseCrown, BodyColor };
};

template <class Self>
class OutfitApplier : public engine::Component, public OutfitRecords {
public:
    std::vector<MakeOver> Dress;
    std::vector<MakeOver> Hairs;
    std::vector<MakeOver> Bouquet;
    std::vector<MakeOver> BodyColor;
    std::vector<MakeOver> ChineseDress;
    std::vector<MakeOver> Chinese_Crown;
    std::vector<MakeOver2> shoes;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> BlendShapedObjs;
    engine::Ref<engine::Object> chineseHair;
    engine::RoutineHandle FatRoutine;
    engine::AnimationCurve FatCurve = engine::AnimationCurve::easeInOut(0, 0, 1, 1);
    float tempFatValue = 0;

    // The outfit worn in this process; it outlives scene loads and is never saved.
    static inline int dressIndex = 0, hairsIndex = 0, shoesIndex = 0, bouquetIndex = 0, CrownIndex = 0,
                      BodyColorIndex = 0;
    static inline engine::Ref<engine::Material> dressMat, hairsMat, shoesMat, BodyColorMat;
    // Kept apart from the bouquet so a Chinese level does not change the bouquet a Default level restores.
    static inline int chineseCrownIndex = 0;
    // Back to a fresh launch.
    static void ResetStatics();
    // Keeps the piece just worn in this memory (a bouquet has no material; a Chinese dress is not kept).
    static void Remember(Piece piece, int index, engine::Material* mat);

    static constexpr int kIndianDress = 7;

    virtual void Update_Dress(int index, engine::Material* mat, float Score);
    // The material plays no part: a Chinese dress is worn as it is.
    virtual void Update_ChineseDress(int index, engine::Material* mat, float Score);
    virtual void Update_IndianDress(engine::Material* mat, float Score);
    virtual void Update_Hairs(int index, float Score, engine::Material* mat = nullptr);
    virtual void Update_Shoes(int index, float Score = 0, engine::Material* mat = nullptr,
                              bool CanSpawnParticles = true);
    virtual void Update_bouquet(int index, float Score = 0);
    virtual void Update_ChineseCrown(int index, float Score = 0);
    virtual void Update_BodyColor(int index, engine::Material* mat = nullptr);
    // The Chinese dress, skin and hair; the Default dress the model starts in comes off once the
    // switches queued before it (a revive restores the Default dress she wore) have run.
    virtual void ChineseUpdate();
    virtual void IndianUpdate();
    void Update_Fat(float value);
    engine::Routine FatAnim(float value);
    void loadSplash_Previous();

protected:
    // Vibration, sounds, change effects and the runner's reaction to a pick.
    virtual bool givesFeedback() const = 0;
    // Whether a bad pick leaves a smell on this kind of piece; an existing smell always comes off.
    virtual bool leavesSmell(Piece piece) const = 0;
    // Runs `fn` after `t` seconds; false when nothing here can time it (the run times its changes on
    // the game manager).
    virtual bool later(std::function<void()> fn, float t);
    // Whether a low-end phone goes without the change effects and the smells.
    virtual bool plainOnLowEnd() const { return true; }
    // The first bouquet number that shows a bouquet; numbers below it leave her without one.
    virtual int firstShownBouquet() const { return 1; }
    // Another memory that keeps the same outfit, told after this one.
    virtual void alsoRemember(Piece, int, engine::Material*) {}
    // The runner who reacts to a pick and whose fatness the morph follows; null where there is none.
    virtual BrideRole* runner() const;

    // The outfit remembered in memory, or the one the shop saved when the shop was opened since
    // (and this is no second attempt); true when it came from the shop.
    bool restorePrevious();
    // The lists every themed applier loads, in the order their records name them.
    void reflectPieces(engine::Reflector& r);
    // A random good look of a dress and of a hair style; the dress is drawn from the middle entries
    // when `anyDress`, otherwise the first dress is worn.
    void dressAtRandom(bool anyDress);

private:
    void wearDress(Piece kind, int index, engine::Ref<engine::Material> mat, float Score);
    void deferDress(Piece kind, int index, engine::Material* mat, float Score);
    void wearBodyColor(int index);
    void toggleSmell(engine::Object& piece, Piece kind, float Score, bool allowed);
    void changeEffect(ParticleType type);
    void feedback(float Score, float badVolume);
    void remember(Piece piece, int index, engine::Material* mat);
    bool lowEnd() const;
};

class UpdateDress;
class UpdateReDress;
class UpdateDressShop;
extern template class OutfitApplier<UpdateDress>;
extern template class OutfitApplier<UpdateReDress>;
extern template class OutfitApplier<UpdateDressShop>;
