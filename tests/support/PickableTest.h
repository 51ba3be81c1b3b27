// A session test on a tiny code-built scene for track items: the game manager, the bride with her
// body, capsule and outfit lists (pieces without scene objects), the particle prefabs and the
// diamond counter; items placed under a holder as the track places them.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "runner/Pickable.h"
#include "tests/support/SessionTest.h"

namespace engine {
class Material;
class Object;
class Prefab;
class Rigidbody;
}  // namespace engine
class GameManager;
class PlayerMovement;
class UpdateDress;

class PickableTest : public SessionTest {
protected:
    static constexpr float kFrame = 1.0f / 60;
    static inline const engine::Vec3 kBarPosition{0, 8, 30};

    struct ItemPlan {
        PickableType type = PickableType::Dress;
        float score = 1;
        int index = 0;
        engine::Vec3 position{0, 0, 5};
        engine::Vec3 euler{};
        bool sphere = false;  // a SphereCollider instead of a BoxCollider
        bool showParticles = true;
    };

    GameManager* gm = nullptr;
    PlayerMovement* runner = nullptr;
    UpdateDress* dress = nullptr;
    engine::Rigidbody* body = nullptr;
    std::vector<std::unique_ptr<engine::Prefab>> prefabs;
    std::vector<std::unique_ptr<engine::Material>> materials;

    void SetUp() override { begin(7); }
    void TearDown() override { end(); }

    void begin(uint64_t seed);
    void end();
    void restart(uint64_t seed = 7) {
        end();
        begin(seed);
    }

    engine::Prefab* prefab(const std::string& rootName);
    engine::Material* material(const std::string& name);

    // The item sits under a holder whose first child is the reward of an extra path; the item's
    // own first child is its icon, carrying the path.
    engine::Object* addItem(const ItemPlan& plan);
    // Runs the bride into the item from 1.5 m before it; she overlaps it after 0.05 s.
    void runInto(engine::Object* item);
    void steps(float seconds);
    // Platform events of `kind` whose fields hold `fragment`.
    size_t events(const std::string& kind, const std::string& fragment = "") {
        return static_cast<size_t>(platformEvents(kind, fragment));
    }
    static std::multiset<std::string> childNames(const engine::Object* o);

private:
    void build();
};
