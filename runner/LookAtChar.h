// Keeps an object (an ending camera) turned towards the level's look-at point.
#pragma once

#include "engine/Component.h"

class LookAtChar : public engine::Component {
public:
    void update() override;
};
