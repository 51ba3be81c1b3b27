#include "meta/ReviveScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

void ReviveScreen::reflect(Reflector& r) {
    r.field("value", value);
    r.field("colorStyle", colorStyle);
    r.field("fillBar", fillBar);
    r.field("txt", txt);
    r.operation("TimeOut", this, &ReviveScreen::TimeOut);
}

void ReviveScreen::onEnable() {
    value = 1;
    // The bar and label of an earlier offer would otherwise show until the first frame.
    show();
}

void ReviveScreen::update() {
    if (value <= 0) return;
    value -= world().time().deltaTime() / kSeconds;
    // Frame times summed in floats miss zero by a hair; five seconds of frames end the offer.
    if (value < 1e-5f) value = 0;
    show();
    if (value <= 0) TimeOut();
}

void ReviveScreen::show() {
    if (UIImage* bar = fillBar.get()) {
        bar->color = colorStyle.evaluate(std::max(value, 0.0f));
        bar->setFillAmount(value);
    }
    if (Text* label = txt.get()) {
        int seconds = std::max(0, static_cast<int>(std::ceil(value * kSeconds)));
        label->text = std::to_string(seconds);
    }
}

void ReviveScreen::TimeOut() {
    object().setActive(false);
    if (GameManager* gm = GameManager::instane.get())
        if (gm->FailScreen) gm->FailScreen->setActive(true);
}
