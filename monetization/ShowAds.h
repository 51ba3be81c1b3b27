// Asks for an interstitial when its panel opens; the complete panel's one can be switched off.
#pragma once

#include "engine/Component.h"

class ShowAds : public engine::Component {};
