#include "meta/MetaTypes.h"

#include "engine/World.h"
#include "meta/CoinsGenerator.h"
#include "meta/CompletePanel.h"
#include "meta/MoveCoins.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/ReviveScreen.h"

void registerMetaTypes(engine::TypeRegistry& types) {
    types.add<CompletePanel>("CompletePanel");
    types.add<MultiRewardOnVideo>("MultiRewardOnVideo");
    types.add<ReviveScreen>("ReviveScreen");
    types.add<CoinsGenerator>("CoinsGenerator");
    types.add<MoveCoins>("MoveCoins");
}
