// The simulated ad networks' ads as the window shows them: a full-screen placeholder with the
// format, the placement and a countdown, then a close control; a strip at the bottom while a banner
// is up. The game keeps running behind; presses go to the placeholder until it is closed.
#pragma once

#include <string>

#include "engine/Ads.h"
#include "engine/Math.h"

namespace window {

class GlRenderer;

// Where the close control sits on a screen of this size (pixels from the bottom-left corner).
engine::Rect adCloseRect(engine::Vec2 screen);
// The placeholder's line under its title: the countdown while it runs, then what closing does.
std::string adStatusText(const engine::ShowingAd& ad);
// The banner's strip, a standard 320x50 banner scaled to a 360-point-wide phone, centred at the bottom.
engine::Rect bannerRect(engine::Vec2 screen);

// A press while an ad shows: on the close control once the countdown is over, it closes the ad
// (a rewarded one then grants its reward); anywhere else, or earlier, nothing happens. True when closed.
bool pressAd(engine::AdNetworks& ads, engine::Vec2 screen, engine::Vec2 press);

void drawAd(GlRenderer& renderer, const engine::ShowingAd& ad, engine::Vec2 screen);
void drawBanner(GlRenderer& renderer, engine::Vec2 screen);

}  // namespace window
