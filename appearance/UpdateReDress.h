// The applier that dresses the copy of the bride shown on the redress screen. The bride's own
// applier forwards its changes here first so both copies stay alike.
#pragma once

#include "engine/Component.h"
#include "engine/Render.h"

// Empty for now: the redress screen fills these in with its own pieces.
class UpdateReDress : public engine::Component {
public:
    virtual void Update_Dress(int, engine::Material*, float) {}
    virtual void Update_ChineseDress(int, float) {}
    virtual void Update_IndianDress(engine::Material*, float) {}
    virtual void Update_Hairs(int, float, engine::Material*) {}
    virtual void Update_Shoes(int, float, engine::Material*, bool) {}
    virtual void Update_bouquet(int, float) {}
    virtual void Update_ChineseCrown(int, float) {}
    virtual void Update_BodyColor(int, engine::Material*) {}
    virtual void ChineseUpdate() {}
    virtual void IndianUpdate() {}
};
