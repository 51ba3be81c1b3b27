// Which places of an outfit list are shown: the checks of which dress, hair, crown or pair of
// shoes is on compare the indexes of the shown entries. An entry is an object reference or a
// piece holding one in `Object`.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/Object.h"

namespace test_support {

template <class List>
std::vector<int> shownIndexes(const List& list) {
    std::vector<int> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        bool shown;
        if constexpr (requires { entry.Object; })
            shown = entry.Object->activeSelf();
        else
            shown = entry->activeSelf();
        if (shown) out.push_back(static_cast<int>(i));
    }
    return out;
}

}  // namespace test_support
