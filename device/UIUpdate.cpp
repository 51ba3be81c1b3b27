#include "device/UIUpdate.h"

#include "engine/StaticReset.h"

int UIUpdate::oldvalue = 0;
static const engine::StaticReset resetOldValue([] { UIUpdate::oldvalue = 0; });
