// Something about pets shown only in the first levels (the pet pickup's "free pet" sign).
#pragma once

#include "engine/Component.h"

class PetAgain : public engine::Component {
public:
    void start() override;
};
