// A display pet: the owned cat or dog, dressed by its own stored look, wherever the designer puts
// one (the pet upgrade's cinematic spawns one on the bride's arm). It neither moves nor sounds.
#pragma once

#include "runner/PetModels.h"

class PetAnimObj : public PetModels {
public:
    void start() override;
    bool Pet_Update();
};
