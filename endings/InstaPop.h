// The mock photo post that pops up after a photo prop: the picture the photo camera took, with
// likes and captions for a photo post and without them for a plain selfie.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class InstaPop : public engine::Component {
public:
    engine::Ref<engine::UIImage> CamPic;
    // Where the post frames the photo camera's picture once it is taken.
    engine::Ref<engine::UIImage> Photo;
    engine::Ref<engine::Transform> Heart;
    engine::Ref<engine::Transform> dpBg;
    std::vector<engine::Ref<engine::Object>> Insta_Items;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
};
