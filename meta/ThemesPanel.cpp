/*
 * Defines the shared ToShop flag, which starts out as false.
 */
#include "meta/ThemesPanel.h"

bool ThemesPanel::ToShop = false;
