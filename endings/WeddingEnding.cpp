/*
 * Sends one animation trigger to the guests in turn, with a random pause of up to 0.3 seconds
 * after each.
 */
#include "endings/WeddingEnding.h"

#include "engine/World.h"

using namespace engine;

namespace {
constexpr float kLongestGap = 0.3f;
}

Ref<WeddingEnding> WeddingEnding::_instance;

void WeddingEnding::reflect(Reflector& r) { r.field("AllGuys", AllGuys); }

void WeddingEnding::awake() { _instance = this; }

// The name is taken by value because the routine still needs it after its waits, when the caller's
// string may be gone.
Routine WeddingEnding::GuysAnim(std::string AnimName) {
    for (size_t i = 0; i < AllGuys.size(); ++i) {
        if (Animator* guest = AllGuys[i].get()) guest->setTrigger(AnimName);
        co_await wait(world().random().range(0.0f, kLongestGap));
    }
}
