#include "flow/ThemesPanel.h"

#include "engine/StaticReset.h"

bool ThemesPanel::ToShop = false;
static const engine::StaticReset resetToShop([] { ThemesPanel::ToShop = false; });
