// The game's process-wide statics go back to their launch values whenever a game session starts,
// as they would in a fresh process. Each static registers its reset beside its definition:
//
//   bool ThemesPanel::ToShop = false;
//   static const engine::StaticReset resetToShop([] { ThemesPanel::ToShop = false; });
//
// A reset lives in the source file that defines its statics, so it is linked exactly when they
// are. Resets must not depend on each other: their order across files is not fixed.
#pragma once

namespace engine {

class StaticReset {
public:
    explicit StaticReset(void (*reset)());
    StaticReset(const StaticReset&) = delete;
    StaticReset& operator=(const StaticReset&) = delete;

    // Runs every registered reset.
    static void resetAll();
};

}  // namespace engine
