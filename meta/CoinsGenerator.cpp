/*
 * Each time it is enabled, waits, plays a sound and then spawns copies of a coin template one by
 * one at random places around its own position. Every copy that carries a MoveCoins is given the
 * ending position as its target. To repeat the effect, the owner must disable and enable the
 * object again.
 */
#include "meta/CoinsGenerator.h"

#include <string>
#include <utility>

#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/MoveCoins.h"

using namespace engine;

void CoinsGenerator::reflect(Reflector& r) {
    r.field("startingPosition", startingPosition);
    r.field("endingPosition", endingPosition);
    r.field("parent", parent);
    r.field("coin", coin);
    r.field("delay", delay);
    r.field("randomDifference", randomDifference);
    r.field("waitInGenerate", waitInGenerate);
    r.field("totalNumOfCoins", totalNumOfCoins);
    r.field("tempCoins", tempCoins);
    if (r.currentMode() != Reflector::Mode::Read) return;
    // Written as a negated comparison so that NaN is rejected too, not just negative numbers.
    for (auto [name, value] : {std::pair<const char*, float*>{"delay", &delay}, {"waitInGenerate", &waitInGenerate}})
        if (!(*value >= 0)) {
            r.context().fieldError(name, "must be 0 or more; 0 is used");
            *value = 0;
        }
    if (totalNumOfCoins < 0) {
        r.context().fieldError("totalNumOfCoins", "must be 0 or more; 0 is used");
        totalNumOfCoins = 0;
    }
}

// Reading and writing a place must agree on the kind of position used, so setLocalPlace makes the
// same choice; the depth of an interface element is dropped.
Vec3 CoinsGenerator::localPlaceOf(const Object& o) {
    if (auto* rt = o.getComponent<RectTransform>()) return {rt->anchoredPosition.x, rt->anchoredPosition.y, 0};
    return o.transform().localPosition();
}

void CoinsGenerator::setLocalPlace(Object& o, const Vec3& place) {
    if (auto* rt = o.getComponent<RectTransform>()) {
        rt->anchoredPosition = {place.x, place.y};
        return;
    }
    o.transform().setLocalPosition(place);
}

void CoinsGenerator::onEnable() {
    // Taken afresh at each enabling, which overwrites a startingPosition read from content.
    startingPosition = localPlaceOf(object());
    startRoutine(Generate());
}

Routine CoinsGenerator::Generate() {
    co_await wait(delay);
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::CoinAddition, 1.0f);
    if (totalNumOfCoins > 0 && !coin) {
        world().log().error("CoinsGenerator on " + object().path() + ": no coin template, no diamonds fly");
        co_return;
    }
    // The pause comes before each coin: at the default 0.125 s, eight coins take one second after
    // the sound.
    for (int i = 0; i < totalNumOfCoins; ++i) {
        co_await wait(waitInGenerate);
        // Looked up again after every pause, because the template may be destroyed while the
        // routine sleeps.
        Object* original = coin.get();
        if (!original) co_return;
        Object* under = parent ? &parent->object() : &object();
        Object* copy = instantiate(*original, under);
        if (!copy) co_return;
        tempCoins = copy;
        copy->setActive(true);
        // Without an ending position the copy keeps whatever target its template had.
        if (endingPosition)
            if (auto* mover = copy->getComponent<MoveCoins>()) mover->target = endingPosition;
        auto& rng = world().random();
        // The scatter is a square, not a circle: a start of 100 and a difference of 5 give 95 to
        // 105 on each axis independently.
        float x = rng.range(startingPosition.x - randomDifference, startingPosition.x + randomDifference);
        float y = rng.range(startingPosition.y - randomDifference, startingPosition.y + randomDifference);
        setLocalPlace(*copy, {x, y, 0});
        VibrationOld::Vibrate(20);
    }
}
