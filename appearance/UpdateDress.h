// The bride's outfit applier. Until the outfit lists exist it remembers the crown asked for and
// leaves her as she is.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class UpdateDress : public engine::Component {
public:
    int crownIndex = 0;
    void reflect(engine::Reflector& r) override { r.field("crownIndex", crownIndex); }
    void Update_Crown(int index) { crownIndex = index; }
    void loadSplash_Previous() {}
    void loadPrevious() {}
    void AutoDress() {}
};
