// A currency or score label: shows the balance ("Coins") or its copy ("Score") and, each physics
// step, catches a counter up with the stored value one unit at a time, rewriting the label while it
// does, so the player always sees the balance and a payout shows at once.
#pragma once

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/UI.h"
#include "shared/ValueInterpolater.h"

class UIUpdate : public engine::Component {
public:
    enum class textEnum { coins = 0, Score = 1 };

    // The balance counter's remembered starting value, shared by every counter on screen.
    static int oldvalue;
    static int oldScore;

    textEnum TextType = textEnum::coins;
    engine::Ref<engine::Text> Text;
    ValueInterpolater interpolater;
    bool shouldUpdate = true;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void fixedUpdate() override;

    void coinUpdate(int value);

private:
    int current() const;
    void show();
};

template <>
struct engine::EnumNames<UIUpdate::textEnum> {
    static const std::vector<std::pair<UIUpdate::textEnum, const char*>>& list();
};
