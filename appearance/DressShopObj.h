// The dress shop screen's controller. The way back to the run is here first so that a player who
// opens the shop is never stranded in it; the shop's tabs and purchases hang off the same object.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class DressShopObj : public engine::Component {
public:
    void OnGamePlay();
    void reflect(engine::Reflector& r) override { r.operation("OnGamePlay", this, &DressShopObj::OnGamePlay); }
};
