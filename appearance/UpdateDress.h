// The bride's outfit applier. The outfit lists are designer data; until the pieces themselves are
// built it keeps what it was asked to wear and changes her fatness.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

struct MakeOverItem {
    std::vector<engine::Ref<engine::Material>> cleanMat, badMat;
    void reflect(engine::Reflector& r) {
        r.field("cleanMat", cleanMat);
        r.field("badMat", badMat);
    }
};

class UpdateDress : public engine::Component {
public:
    std::vector<MakeOverItem> Dress, Hairs, shoes;
    int crownIndex = 0;
    int dressIndex = -1, hairIndex = -1, shoeIndex = 0, bouquetIndex = 0, chineseCrownIndex = 0;

    void reflect(engine::Reflector& r) override;
    void Update_Crown(int index) { crownIndex = index; }
    void Update_Dress(int index, engine::Material*, float) { dressIndex = index; }
    void Update_ChineseDress(int index, engine::Material*, float) { dressIndex = index; }
    void Update_IndianDress(engine::Material*, float) { dressIndex = 7; }
    void Update_Shoes(int index, float, engine::Material* = nullptr, bool = true) { shoeIndex = index; }
    void Update_Hairs(int index, float, engine::Material* = nullptr) { hairIndex = index; }
    void Update_bouquet(int index, float) { bouquetIndex = index; }
    void Update_ChineseCrown(int index, float) { chineseCrownIndex = index; }
    // Adds to the bride's fatness, kept within 0..1.
    void Update_Fat(float value);
    void loadSplash_Previous() {}
    void loadPrevious() {}
    void AutoDress() {}
};
