// The applier that dresses the first copy of the bride on the redress screen. The bride's own
// applier forwards every change of the run here first, so the copy shows what she wears now. It
// never puts a new smell on a dress, hair, shoe or bouquet, and it carries a crown row of its own.
// It gives no feedback: the bride's applier has already buzzed and sounded for the change, and a
// second buzz and sound from a copy nobody sees would double every pick.
#pragma once

#include <vector>

#include "appearance/OutfitApplier.h"
#include "engine/Reflect.h"

class UpdateReDress : public OutfitApplier<UpdateReDress> {
public:
    using MakeOverW = MakeOver;
    using MakeOver2W = MakeOver2;

    std::vector<engine::Ref<engine::Object>> Crown;

    void reflect(engine::Reflector& r) override;

    // Crown number k (counting from 1) of the copy's own row; 0 takes the crown off.
    void Update_Crown(int index);
    // Skin 0, a random good look of the first dress (of any middle dress on a level judged on her
    // weight) and a random good hair style.
    void AutoDress();
    // As the bride's restore, then the crown the chosen memory holds.
    void loadPrevious();

protected:
    bool givesFeedback() const override { return false; }
    bool leavesSmell(Piece piece) const override {
        return piece == Piece::ChineseDress || piece == Piece::ChineseCrown;
    }
    // The copy's memory of its skin is the bride's as well.
    void alsoRemember(Piece piece, int index, engine::Material* mat) override;
};
