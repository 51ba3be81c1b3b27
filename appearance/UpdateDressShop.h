// The shop dummy's outfit applier: the bride's applier without a runner, timing its changes on
// itself (the shop has no game manager), with effects on every phone, a bouquet number 1 that means
// none, and a memory of its own that it also hands to the bride's.
#pragma once

#include <functional>
#include <vector>

#include "appearance/OutfitApplier.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class UpdateDressShop : public OutfitApplier<UpdateDressShop> {
public:
    std::vector<engine::Ref<engine::Object>> Crown;

    void reflect(engine::Reflector& r) override;

    // Dresses the dummy from the saved keys. Numbers the lists no longer cover (a damaged store, a
    // shortened list) are clamped, a look beyond its item falls back to the first, and each is logged.
    void Reset();
    void Update_Crown(int) {}
    engine::Routine Delay(std::function<void()> Callback, float t);

protected:
    bool givesFeedback() const override { return true; }
    bool leavesSmell(Piece) const override { return true; }
    bool later(std::function<void()> fn, float t) override;
    bool plainOnLowEnd() const override { return false; }
    int firstShownBouquet() const override { return 2; }
    void alsoRemember(Piece piece, int index, engine::Material* mat) override;
    BrideRole* runner() const override { return nullptr; }

private:
    int stored(const char* key, int low, int high);
};
