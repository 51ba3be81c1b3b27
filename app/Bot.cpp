#include "app/Bot.h"

#include <algorithm>
#include <cmath>

#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "runner/Pickable.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace app {

namespace {

constexpr float kLookAhead = 14.0f;  // metres of track the bot reads ahead
constexpr float kLaneWidth = 0.8f;   // how far to the side an item still counts as in the way
constexpr float kMaxDrag = 0.06f;    // largest finger move per frame, as a fraction of the width

// What touching an item is worth to a player who wants the kiss.
float valueOf(const Pickable& p) {
    switch (p.PickType) {
        case PickableType::Dress:
        case PickableType::Shoes:
        case PickableType::Hairs:
        case PickableType::bouquet:
        case PickableType::ChineseCrowns:
            return p.Score;
        case PickableType::diamond:
            return 0.8f;
        case PickableType::hurrdle:
            return -6.0f;
        case PickableType::WallToJump:
            return -1.0f;
        default:
            return 0.0f;
    }
}

bool stillOnTrack(const Pickable& p) {
    if (!p.object().activeInHierarchy()) return false;
    auto* c = p.object().getComponent<Collider>();
    return c && c->enabled();
}

}  // namespace

Vec2 Bot::screenPoint(float fx, float fy) const {
    Vec2 size = world.system<UISystem>().screenSize();
    return {size.x * fx, size.y * fy};
}

void Bot::startRun() {
    auto& input = world.system<Input>();
    finger = screenPoint(0.5f, 0.6f);
    input.pointerDown(0, finger);
    down = true;
}

void Bot::release() {
    if (!down) return;
    world.system<Input>().pointerUp(0, finger);
    down = false;
}

float Bot::chooseTarget(float runnerX, float runnerZ) const {
    float best = runnerX, bestValue = -1e9f;
    auto items = world.findObjectsOfType<Pickable>();
    for (float lane = -1.4f; lane <= 1.401f; lane += 0.1f) {
        float value = -0.05f * std::fabs(lane - runnerX);
        for (auto* item : items) {
            if (!stillOnTrack(*item)) continue;
            Vec3 at = item->transform().position();
            float dz = at.z - runnerZ;
            if (dz < 0.3f || dz > kLookAhead) continue;
            float overlap = std::max(0.0f, 1.0f - std::fabs(lane - at.x) / kLaneWidth);
            value += valueOf(*item) * overlap / (1.0f + dz / 4.0f);
        }
        if (value > bestValue + 1e-4f) {
            bestValue = value;
            best = lane;
        }
    }
    return best;
}

void Bot::frame() {
    if (kind == BotKind::Idle) {
        // One tap starts the run; an idle player never touches the screen again.
        release();
        return;
    }
    GameManager* gm = GameManager::instane.get();
    if (!gm || !gm->Player || !gm->CanMove) return;
    auto& input = world.system<Input>();
    if (!down) {
        finger = screenPoint(0.5f, 0.6f);
        input.pointerDown(0, finger);
        down = true;
        return;
    }
    PlayerMovement& runner = *gm->Player;
    Vec3 at = runner.transform().position();
    target = chooseTarget(at.x, at.z);
    // The runner's sideways speed is step × drag × TurnSpeed × 50; ask for a speed that closes
    // the gap in about a quarter of a second.
    float step = world.time().fixedDeltaTime();
    float wanted = std::clamp((target - at.x) * 4.0f, -4.0f, 4.0f);
    float drag = std::clamp(wanted / (step * static_cast<float>(runner.TurnSpeed) * 50.0f), -kMaxDrag, kMaxDrag);
    Vec2 size = world.system<UISystem>().screenSize();
    finger.x += drag * size.x;
    if (finger.x < size.x * 0.05f || finger.x > size.x * 0.95f) {
        // Out of room on the glass: lift and put the finger down again in the middle.
        input.pointerUp(0, finger);
        down = false;
        return;
    }
    input.pointerMove(0, finger);
}

}  // namespace app
