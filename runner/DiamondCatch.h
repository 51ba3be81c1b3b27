// Marks the collider that catches diamonds for the counter; carries no data of its own.
#pragma once

#include "engine/Component.h"

class DiamondCatch : public engine::Component {};
