#include "endings/EndingsTypes.h"

#include "endings/Ending2Ref.h"
#include "endings/EndingBarHandler.h"
#include "endings/Stairs.h"
#include "endings/ThrowFlower.h"
#include "endings/WeddingEnding.h"
#include "engine/World.h"

void registerEndingsTypes(engine::TypeRegistry& types) {
    types.add<Ending2Ref>("Ending2Ref");
    types.add<Stairs>("Stairs");
    types.add<EndingBarHandler>("EndingBarHandler");
    types.add<WeddingEnding>("WeddingEnding");
    types.add<ThrowFlower>("ThrowFlower");
}
