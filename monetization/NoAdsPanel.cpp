/*
 * Switches CameraThrowAnim on when the panel is enabled, if one is assigned.
 */
#include "monetization/NoAdsPanel.h"

#include "engine/Object.h"

void NoAdsPanel::onEnable() {
    if (CameraThrowAnim) CameraThrowAnim->setActive(true);
}
