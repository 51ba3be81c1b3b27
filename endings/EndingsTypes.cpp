#include "endings/EndingsTypes.h"

#include "endings/Ending2Ref.h"
#include "endings/ThrowFlower.h"
#include "endings/WeddingEnding.h"
#include "engine/World.h"

void registerEndingsTypes(engine::TypeRegistry& types) {
    types.add<Ending2Ref>("Ending2Ref");
    types.add<WeddingEnding>("WeddingEnding");
    types.add<ThrowFlower>("ThrowFlower");
}
