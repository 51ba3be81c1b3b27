#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "flow/GameManager.h"
#include "meta/PetsCol.h"
#include "runner/BreakableGlass.h"
#include "runner/HurdlePlayer.h"
#include "runner/MonsterFightObj.h"
#include "runner/Pickable.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace app {

namespace {

constexpr float kLookAhead = 14.0f;      // metres of track the bot reads ahead for items
constexpr float kObstacleAhead = 40.0f;  // and for the next obstacle that tests her shape
// The bride's capsule reaches 0.3 to each side. She drifts a little, so the bot counts on touching
// what it wants only well inside that reach, and on missing what it avoids only well outside it.
constexpr float kSureTouch = 0.15f;
constexpr float kSureMiss = 0.42f;
constexpr float kMaxDrag = 0.06f;    // largest finger move per frame, as a fraction of the width
constexpr float kSteerSpeed = 4.0f;  // sideways metres per second the bot asks for at most
// An item already level with her still touches the capsule until its far edge has passed.
constexpr float kBehind = 0.6f;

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
        // A magnet is worth the diamonds it pulls in.
        case PickableType::Magnet:
            return 3.0f;
        default:
            return 0.0f;
    }
}

// A thing on the track as the bot found it, with its trigger (the object's first collider).
template <class T>
struct Found {
    T* item;
    Collider* trigger;
    T* operator->() const { return item; }
};

template <class T>
bool stillOnTrack(const Found<T>& f) {
    return f.item->object().activeInHierarchy() && f.trigger && f.trigger->enabled();
}

// What the next shape-testing obstacle asks of her fatness.
struct ShapeTest {
    // wall, wall to jump, glass floor, a monster to fight
    enum Kind { None, Heavy, Slim, Light, Fighter } kind = None;
    float z = 0;
    bool passes(float fat) const {
        switch (kind) {
            case Heavy:
                return fat > 0.55f;
            case Slim:
                return fat < 0.45f;
            case Light:
                return fat < 0.65f;
            case Fighter:
                // A fight is won above 0.3; a gate's worth of margin keeps a drift from costing it.
                return fat > 0.4f;
            case None:
                break;
        }
        return true;
    }
};

// Items are read where they stood when the track was read; one that has since moved this far
// along the track could be missed.
constexpr float kReadSlack = 2.0f;

}  // namespace

// The track as read once: each kind of thing the bot looks at, in the order the world lists
// them and sorted along z, read again only when one of that kind is created or destroyed.
template <class T>
class Bot::Shelf {
public:
    // The ones whose z was in [from, to] when read, in the world's order, still on the track; kept
    // until the next call.
    const std::vector<Found<T>>& between(const World& world, float from, float to) {
        if (uint64_t now = world.changesOfType<T>(); now != readAt) {
            readAt = now;
            spots.clear();
            std::vector<T*> all = world.findObjectsOfType<T>(true);
            for (size_t i = 0; i < all.size(); ++i)
                spots.push_back({Ref<T>(all[i]), Ref<Collider>(), i, all[i]->transform().position().z});
            std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.z < b.z; });
        }
        auto first = std::lower_bound(spots.begin(), spots.end(), from - kReadSlack,
                                      [](const Spot& s, float z) { return s.z < z; });
        near.clear();
        for (auto it = first; it != spots.end() && it->z <= to + kReadSlack; ++it) near.push_back(&*it);
        std::sort(near.begin(), near.end(), [](const Spot* a, const Spot* b) { return a->order < b->order; });
        out.clear();
        for (Spot* s : near)
            if (T* t = s->ref.get();
                t && t->object().activeInHierarchy() && !t->object().isDestroyed() && !t->isDestroyed())
                out.push_back({t, s->trigger(*t)});
        return out;
    }

private:
    struct Spot {
        Ref<T> ref;
        Ref<Collider> first;  // colliders are only ever added after it, so it stays first while it lives
        size_t order;
        float z;
        Collider* trigger(const T& item) {
            Collider* c = first.get();
            if (!c || c->isDestroyed()) first = c = item.object().template getComponent<Collider>();
            return c;
        }
    };
    std::vector<Spot> spots;
    uint64_t readAt = static_cast<uint64_t>(-1);
    std::vector<Spot*> near;  // scratch, kept to spare the allocations every frame
    std::vector<Found<T>> out;
};

namespace {

ShapeTest nextShapeTest(const World& world, const std::vector<Found<BreakableGlass>>& glasses,
                        const std::vector<Found<Pickable>>& items, float runnerZ) {
    ShapeTest best;
    best.z = runnerZ + kObstacleAhead;
    auto consider = [&](ShapeTest::Kind kind, float z) {
        if (z > runnerZ - kBehind && z < best.z) best = {kind, z};
    };
    for (const auto& glass : glasses)
        if (glass->canWork && stillOnTrack(glass))
            consider(glass->IsWall ? ShapeTest::Heavy : ShapeTest::Light, glass->transform().position().z);
    GameManager* gm = GameManager::instane.get();
    bool monsterAtTheEnd = gm && gm->Ending == GameEnding::Monster;
    for (const auto& item : items) {
        if (item->PickType == PickableType::WallToJump && stillOnTrack(item))
            consider(ShapeTest::Slim, item->transform().position().z);
        // The finish of a monster level leads to the fight.
        if (monsterAtTheEnd && item->PickType == PickableType::Finish && stillOnTrack(item))
            consider(ShapeTest::Fighter, item->transform().position().z);
    }
    for (auto* monster : world.findObjectsOfType<MonsterFightObj>()) {
        Found<MonsterFightObj> found{monster, monster->object().getComponent<Collider>()};
        if (stillOnTrack(found)) consider(ShapeTest::Fighter, monster->transform().position().z);
    }
    return best;
}

// The gates she goes through on the way decide whether she passes the next obstacle: their
// effects add up in the order she meets them. Two gates she touches side by side may count in
// either order, so the lane only passes when both orders do.
// `gates` is scratch: it is sorted in place.
float shapeValue(float fat, const ShapeTest& test, std::vector<std::pair<float, float>>& gates) {
    if (test.kind == ShapeTest::None || gates.empty()) return 0.0f;
    auto passesInOrder = [&](bool risingChange) {
        std::sort(gates.begin(), gates.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return risingChange ? a.second < b.second : a.second > b.second;
        });
        float after = fat;
        for (auto& [z, change] : gates) after = std::clamp(after + change, 0.0f, 1.0f);
        return test.passes(after);
    };
    return passesInOrder(true) && passesInOrder(false) ? 12.0f : -12.0f;
}

// The half width an item blocks across the track, from its trigger.
template <class T>
float halfWidthOf(const Found<T>& f) {
    return f.trigger ? 0.5f * f.trigger->bounds().size().x : 0.25f;
}

}  // namespace

Bot::Bot(engine::World& world, BotKind kind, bool takeMagnets)
    : world(world),
      kind(kind),
      takeMagnets(takeMagnets),
      pickables(std::make_unique<Shelf<Pickable>>()),
      glasses(std::make_unique<Shelf<BreakableGlass>>()),
      guests(std::make_unique<Shelf<HurdlePlayer>>()),
      pets(std::make_unique<Shelf<PetsCol>>()) {}

Bot::~Bot() = default;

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
    GameManager* gm = GameManager::instane.get();
    PlayerMovement* runner = PlayerMovement::of(gm);
    float fat = runner ? runner->FatLevel : 0.5f;
    float low = runner ? std::max(runner->minWidth, -1.4f) : -1.4f;
    float high = runner ? std::min(runner->maxWidth, 1.4f) : 1.4f;
    float speed = runner ? std::max(runner->ForwordSpeed, 1.0f) : 6.0f;
    float from = runnerZ - kBehind;
    const std::vector<Found<Pickable>>& items =
        pickables->between(world, from, runnerZ + std::max(kObstacleAhead, kLookAhead));
    ShapeTest test = nextShapeTest(world, glasses->between(world, from, runnerZ + kObstacleAhead), items, runnerZ);
    bool climbAhead = gm && gm->Ending == GameEnding::Stairs;

    struct Seen {
        float x, z, halfWidth, value;
    };
    std::vector<Seen> gates;
    // What an item adds to a lane that touches it: how far she may be from it and still reach it
    // in time, and its worth when she can and when she cannot.
    struct Weighed {
        float x, halfWidth, miss, reach, reachableWorth, farWorth;
    };
    std::vector<Weighed> seen;
    auto see = [&seen, speed](float x, float dz, float halfWidth, float v) {
        float ahead = std::max(dz, 0.0f);
        float fade = 1.0f + ahead / 3.0f;
        seen.push_back({x, halfWidth, v > 0 ? kSureTouch : kSureMiss, kSteerSpeed * ahead / speed + 0.1f,
                        v * 1.0f / fade, v * 0.3f / fade});
    };
    for (const auto& item : items) {
        if (!stillOnTrack(item)) continue;
        Vec3 at = item->transform().position();
        float dz = at.z - runnerZ;
        if (dz < -kBehind || dz > kLookAhead) continue;
        bool gate = item->PickType == PickableType::Fit || item->PickType == PickableType::Fat;
        if (gate && at.z < test.z) {
            gates.push_back({at.x, dz, halfWidthOf(item), item->Score / -10.0f});
            continue;
        }
        float v = gate ? 0.0f : valueOf(*item.item);
        if (item->PickType == PickableType::Magnet && !takeMagnets) v = -8.0f;
        // The stairs ahead are climbed on confidence: every good piece counts for more.
        if (climbAhead && v > 0 && item->PickType != PickableType::diamond) v *= 1.5f;
        if (v != 0) see(at.x, dz, halfWidthOf(item), v);
    }
    // A pet pickup still offered: she runs into it.
    for (const auto& pet : pets->between(world, from, runnerZ + kLookAhead)) {
        if (!pet->onetime || !stillOnTrack(pet)) continue;
        Vec3 at = pet->transform().position();
        float dz = at.z - runnerZ;
        if (dz > -kBehind && dz < kLookAhead) see(at.x, dz, halfWidthOf(pet), 4.0f);
    }
    for (const auto& guest : guests->between(world, from, runnerZ + kLookAhead)) {
        if (!stillOnTrack(guest)) continue;
        Vec3 at = guest->transform().position();
        float dz = at.z - runnerZ;
        if (dz > -kBehind && dz < kLookAhead) see(at.x, dz, halfWidthOf(guest), -6.0f);
    }

    float best = std::clamp(runnerX, low, high), bestValue = -1e9f;
    std::vector<std::pair<float, float>> surely, maybe;  // per lane, kept to spare an allocation a lane
    // Neighbouring lanes mostly go through the same gates: the verdict is kept while they do.
    bool gatesKnown = false;
    uint64_t surelyBefore = 0, maybeBefore = 0;
    float gatesValue = 0;
    for (float lane = low; lane <= high + 1e-3f; lane += 0.05f) {
        float value = -0.05f * std::fabs(lane - runnerX);
        surely.clear();
        maybe.clear();
        uint64_t surelyNow = 0, maybeNow = 0;
        for (size_t i = 0; i < gates.size(); ++i) {
            const Seen& g = gates[i];
            float off = std::fabs(lane - g.x) - g.halfWidth;
            uint64_t bit = i < 64 ? uint64_t{1} << i : 0;
            if (off < kSureTouch) surely.push_back({g.z, g.value}), surelyNow |= bit;
            if (off < kSureMiss) maybe.push_back({g.z, g.value}), maybeNow |= bit;
        }
        if (!gates.empty()) {
            if (!gatesKnown || gates.size() > 64 || surelyNow != surelyBefore || maybeNow != maybeBefore) {
                gatesValue = std::min(shapeValue(fat, test, surely), shapeValue(fat, test, maybe));
                gatesKnown = true;
                surelyBefore = surelyNow;
                maybeBefore = maybeNow;
            }
            value += gatesValue;
        }
        for (const Weighed& s : seen) {
            if (std::fabs(lane - s.x) - s.halfWidth >= s.miss) continue;
            // A lane she cannot reach before the item counts for little; the nearer row decides.
            value += std::fabs(lane - runnerX) <= s.reach ? s.reachableWorth : s.farWorth;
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
    PlayerMovement* bride = PlayerMovement::of(gm);
    if (!bride || !gm->CanMove) return;
    auto& input = world.system<Input>();
    if (!down) {
        finger = screenPoint(0.5f, 0.6f);
        input.pointerDown(0, finger);
        down = true;
        return;
    }
    PlayerMovement& runner = *bride;
    Vec3 at = runner.transform().position();
    target = chooseTarget(at.x, at.z);
    // The runner's sideways speed is step × drag × TurnSpeed × 50; ask for a speed that closes
    // the gap in about a quarter of a second.
    float step = world.time().fixedDeltaTime();
    float wanted = std::clamp((target - at.x) * 4.0f, -kSteerSpeed, kSteerSpeed);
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
