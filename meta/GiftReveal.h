// What the timed gift and the welcome-back panel share: a gift box that bursts open with two
// sounds, a reward picture that grows out of it, and a payout that flies into the counter.
#pragma once

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

namespace engine {
class Object;
}
class CoinsGenerator;

class GiftReveal : public engine::Component {
public:
    engine::Ref<engine::AudioSource> GifOpen, GifBurst;
    engine::Ref<engine::Animator> GiftBox;
    engine::Ref<engine::Object> Gift_Give;
    engine::Ref<CoinsGenerator> CoinGen;

    void reflect(engine::Reflector& r) override;

protected:
    void openBox();  // trigger "GifOpen" and its sound
    void burst();
    void growGift();
    void showCoinGen(bool shown);
    // The reward is added when its diamonds land, so whatever the balance gained meanwhile stays.
    // False when a reward was already claimed on this showing of the panel.
    bool claim(int amount, float landsAfter);
    // Buttons under `group` stop answering, so one showing pays once.
    static void stopAnswering(engine::Object* group);
    void resetClaim() { claimed = false; }
    bool hasClaimed() const { return claimed; }

private:
    engine::Routine Land(int amount, float after);
    bool claimed = false;
};
