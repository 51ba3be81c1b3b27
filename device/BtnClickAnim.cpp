/*
 * Moves interface rectangles with tweens. The press and release handlers share one helper that
 * sends the picture to a given height, while the menu slide runs once from start.
 */
#include "device/BtnClickAnim.h"

#include "engine/Easing.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

void BtnClickAnim::reflect(Reflector& r) {
    r.field("BtnImg", BtnImg);
    r.field("val", val);
    r.field("StrtVal", StrtVal);
    r.operation("On_Down", this, &BtnClickAnim::On_Down);
    r.operation("On_Up", this, &BtnClickAnim::On_Up);
}

void BtnClickAnim::onEnable() {
    // Read before any press, since On_Up returns the picture to this height.
    if (RectTransform* img = BtnImg.get()) StrtVal = img->anchoredPosition.y;
}

void BtnClickAnim::tweenTo(float height, float seconds) {
    RectTransform* img = BtnImg.get();
    if (!img) return;
    auto& tweens = world().system<TweenSystem>();
    // Press and release drive the same y, so a quick tap would leave two tweens writing it at once
    // if the running one were not ended first.
    tweens.killTweensOf(img);
    // The lambdas outlive this call, so they hold a handle and test it instead of keeping the raw
    // pointer.
    Ref<RectTransform> target(img);
    tweens.doFloat([target] { return target ? target->anchoredPosition.y : 0.0f; },
                   [target](float y) {
                       if (target) target->anchoredPosition.y = y;
                   },
                   height, seconds, Ref<Trackable>(img));
}

void BtnClickAnim::On_Down() { tweenTo(val, kDownSeconds); }

void BtnClickAnim::On_Up() { tweenTo(StrtVal, kUpSeconds); }

void MainBtnsAnim::reflect(Reflector& r) {
    r.field("XPos", XPos);
    r.field("Delay", Delay);
}

void MainBtnsAnim::start() {
    auto* rect = object().getComponent<RectTransform>();
    if (!rect) return;
    Ref<RectTransform> target(rect);
    world()
        .system<TweenSystem>()
        .doFloat([target] { return target ? target->anchoredPosition.x : 0.0f; },
                 [target](float x) {
                     if (target) target->anchoredPosition.x = x;
                 },
                 XPos, kSlideSeconds, Ref<Trackable>(rect))
        .setEase(Ease::OutBounce)
        .setDelay(Delay);
}
