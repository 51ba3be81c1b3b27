#include "device/UIUpdate.h"

int UIUpdate::oldvalue = 0;
