/*
 * A routine begun in start steps through the pictures without end, while a tap opens the store
 * page through the platform service.
 */
#include "monetization/CrossProm.h"

#include "engine/Device.h"
#include "engine/World.h"

using namespace engine;

void CrossProm::reflect(Reflector& r) {
    r.field("IconsSp", IconsSp);
    r.field("icon", icon);
    r.field("i", i);
    r.field("IconAnim", IconAnim);
    r.operation("promoClick", this, &CrossProm::promoClick);
}

void CrossProm::start() { startRoutine(Cycle()); }

void CrossProm::showPicture() {
    // Without pictures the icon keeps what it shows; the trigger still fires.
    if (icon && i >= 0 && i < static_cast<int>(IconsSp.size())) icon->sprite = IconsSp[i];
}

Routine CrossProm::Cycle() {
    i = 0;
    showPicture();
    for (;;) {
        co_await wait(2.0f);
        if (IconAnim) IconAnim->setTrigger("change");
        // Wraps round: three pictures give 0, 1, 2, then 0 again. An empty list is handled apart
        // because a remainder by zero is undefined.
        i = IconsSp.empty() ? 0 : (i + 1) % static_cast<int>(IconsSp.size());
        showPicture();
    }
}

void CrossProm::promoClick() { world().system<Platform>().openUrl(kStoreLink); }
