#include "engine/StaticReset.h"

#include <vector>

namespace engine {

namespace {

// Built on first use, so a reset registered during static initialisation always finds it.
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> list;
    return list;
}

}  // namespace

StaticReset::StaticReset(void (*reset)()) { resets().push_back(reset); }

void StaticReset::resetAll() {
    for (auto* reset : resets()) reset();
}

}  // namespace engine
