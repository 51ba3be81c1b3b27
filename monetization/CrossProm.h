// The promotion corner of the menu: an icon that changes picture every 2 s and opens the game's
// store page when tapped.
#pragma once

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class CrossProm : public engine::Component {
public:
    std::vector<engine::Ref<engine::Sprite>> IconsSp;
    engine::Ref<engine::UIImage> icon;
    int i = 0;
    engine::Ref<engine::Animator> IconAnim;

    static constexpr const char* kStoreLink = "https://play.google.com/store/apps/details?id=com.aisledash.bride";

    void reflect(engine::Reflector& r) override;
    void start() override;
    void promoClick();

private:
    engine::Routine Cycle();
    void showPicture();
};
