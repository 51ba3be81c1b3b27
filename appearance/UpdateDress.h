// The bride's outfit applier: shows one piece per category (dress, hair, shoes, bouquet, crown,
// body colour), paints it, leaves a smell on a bad pick, gives the pick's feedback, remembers the
// outfit for the rest of the process, and morphs her body between slim and fat. Every change is
// told to her copy on the redress screen first, so the copy wears what she wears.
#pragma once

#include "appearance/OutfitApplier.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class UpdateReDress;

class UpdateDress : public OutfitApplier<UpdateDress> {
public:
    engine::Ref<UpdateReDress> _UpdateReDress;

    void reflect(engine::Reflector& r) override;
    // Chinese and Indian levels are dressed here; the runner's reset dresses Default levels only.
    void start() override;

    void Update_Dress(int index, engine::Material* mat, float Score) override;
    void Update_ChineseDress(int index, engine::Material* mat, float Score) override;
    void Update_IndianDress(engine::Material* mat, float Score) override;
    void Update_Hairs(int index, float Score, engine::Material* mat = nullptr) override;
    void Update_Shoes(int index, float Score = 0, engine::Material* mat = nullptr,
                      bool CanSpawnParticles = true) override;
    void Update_bouquet(int index, float Score = 0) override;
    void Update_ChineseCrown(int index, float Score = 0) override;
    void Update_BodyColor(int index, engine::Material* mat = nullptr) override;
    void ChineseUpdate() override;
    void IndianUpdate() override;
    // The crown row lives on the redress copy only.
    void Update_Crown(int) {}
    // A random good dress and hair (the extra path's reward); her smells are cleared.
    void AutoDress();
    void loadPrevious();

protected:
    bool givesFeedback() const override { return true; }
    bool leavesSmell(Piece) const override { return true; }
};
