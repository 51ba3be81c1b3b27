// The redress screen offered at the finish to a bride short of confidence: it opens with the two
// copies of the bride (her own outfit and a makeover), and its no-thanks button lets the ending go
// on unchanged.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class UpdateDress;

class RedressPanel : public engine::Component {
public:
    engine::Ref<engine::Button> ClaimBtn;
    engine::Ref<engine::Object> NoThanksBtn;
    engine::Ref<UpdateDress> _UpdateDress;
    engine::Ref<engine::Object> _Bride1Dress, _Bride2Dress;
    engine::Ref<engine::Object> CamRedress;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void NoThanksClick();

private:
    engine::Routine Opening();
};
