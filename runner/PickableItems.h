// Marks the root that holds a level's track items; carries no data of its own.
#pragma once

#include "engine/Component.h"

class PickableItems : public engine::Component {};
