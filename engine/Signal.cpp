/*
 * Hands out listener ids from 1 up, leaving 0 for none.
 */
#include "engine/Signal.h"

namespace engine::detail {

int nextSignalId() {
    static int next = 0;
    return ++next;
}

}  // namespace engine::detail
