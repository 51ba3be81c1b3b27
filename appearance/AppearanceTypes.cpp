/*
 * Ties each outfit, redress and dress shop class to a string in the type registry, so that a
 * component can be named in content.
 */
#include "appearance/AppearanceTypes.h"

#include "appearance/BrideRedressObj.h"
#include "appearance/DressBoost.h"
#include "appearance/DressCalculate.h"
#include "appearance/DressShopObj.h"
#include "appearance/ItemsOnCoin.h"
#include "appearance/RedressPanel.h"
#include "appearance/UpdateDress.h"
#include "appearance/UpdateDressShop.h"
#include "appearance/UpdateReDress.h"
#include "engine/World.h"

// The strings are separate from the C++ names: a renamed class must keep its string for existing
// content to find it.
void registerAppearanceTypes(engine::TypeRegistry& types) {
    types.add<UpdateDress>("UpdateDress");
    types.add<DressShopObj>("DressShopObj");
    types.add<UpdateDressShop>("UpdateDressShop");
    types.add<ItemsOnCoin>("ItemsOnCoin");
    types.add<DressCalculate>("DressCalculate");
    types.add<DressBoost>("DressBoost");
    types.add<DressInfo_Boost>("DressInfo_Boost");
    types.add<UpdateReDress>("UpdateReDress");
    types.add<RedressPanel>("RedressPanel");
    types.add<BrideRedressObj>("BrideRedressObj");
}
