// The bar above the bride's head: her confidence as a filled, colour-graded bar, as a two-sided
// bar that grows left below the middle and right above it, and as a word from the level's list
// (worst first). Confidence levels show one design, fat levels the other.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/UI.h"
#include "flow/LevelProperties.h"

class BarOnHead : public engine::Component {
public:
    engine::Vec3 offset{0, 2.3f, 0};
    engine::Gradient clr;
    engine::Ref<engine::UIImage> bar, left, right;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Object> Bar_A, Bar_B;
    std::vector<std::string> WordsList;
    float tempValue = 0;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

    void SwitchBar(LevelProperties::EndingBasedOn lvlType);

    // The word shown at confidence c: the nearest of the list's evenly spread steps, halves going
    // to the even step; empty for an empty list.
    static std::string wordFor(const std::vector<std::string>& words, float c);

private:
    void followOnScreen();
};
