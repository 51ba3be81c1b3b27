// A hint zone on the track: while the bride passes through it, the HUD's hint bar shows a picture
// of the item the player should look for.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class HintShow : public engine::Component {
public:
    engine::Ref<engine::Sprite> ItemtoShow;

    void reflect(engine::Reflector& r) override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
