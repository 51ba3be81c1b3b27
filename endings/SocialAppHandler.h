// A social-app prop on the track (a short-video stage, a photo frame, a selfie spot): the bride
// stops there to perform for its camera. The first use of each kind is free; later ones show an ad
// icon and start after a rewarded ad.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "shared/SharedTypes.h"

class SocialAppHandler : public engine::Component {
public:
    AppType _AppType = AppType::Tiktok;
    engine::Ref<engine::Transform> RotCam;
    float WaitVal = 0;
    engine::Ref<engine::Object> AdIcon;
    engine::Quat CamRot1;
    float TimerVal = 1;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    // The stored key that says this kind's free use is spent.
    static const char* FreeKey(AppType type);
    void On_RewardSuccess();
    void RotCamWork();

private:
    engine::Routine Turn();
};
