// The multiplier offer on the complete panel: a needle swings across a bar whose centre pays five
// times, its middle three times and its ends once; a rewarded video pays the amount it points at.
#pragma once

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Reflect.h"
#include "shared/ValueInterpolater.h"

namespace engine {
class Object;
class Text;
class Transform;
}  // namespace engine

class MultiRewardOnVideo : public engine::Component {
public:
    engine::Ref<engine::Object> barGO;
    engine::Ref<engine::Transform> Indicator;
    float value = -1;
    float dir = 1;
    float speed = 1;
    float Distance = 300;
    engine::AnimationCurve Behavior = engine::AnimationCurve::linear(-1, -1, 1, 1);
    float MaxDis = 300;
    int multiply = 1;
    engine::Ref<engine::Text> AmountTxt, AmountTxt2;
    engine::Ref<engine::Object> ContinueBtn, doubbleBtn, CoinGen;
    ValueInterpolater interpolater;
    bool shouldUpdate = true;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

    void OnPressWatchVideo();
    void Rewarded();
    // The offer is over (paid plain or through the video): the needle stops, the bar, the video
    // button and the amount above the bar go, and Continue shows.
    void Settle();

    // The multiplier of a needle at local x on a bar of half-width maxDis.
    static int ZoneMultiplier(float x, float maxDis);
    // The needle's local x as the designer's curve places it.
    float NeedleX() const;

private:
    void showAmount(int amount);
};
