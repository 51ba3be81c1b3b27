/*
 * Refreshes the level's progress display every frame: a touch sets the bars' animator flag, and
 * the image fill is recomputed from how far the bride is from the finish along z.
 */
#include "runner/ProgressBarHandler.h"

#include <algorithm>

#include "device/FixedTouchField.h"
#include "engine/Object.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"

using namespace engine;

void ProgressBarHandler::reflect(Reflector& r) {
    r.field("Bars", Bars);
    r.field("fill", fill);
}

float ProgressBarHandler::distanceShare() const {
    GameManager* gm = GameManager::instane.get();
    if (!gm || !gm->FinishPoint || !gm->Player || !(gm->TotalDistance > 0)) return 0;
    // With a TotalDistance of 200 and 50 left, the share is 1 - 50/200 = 0.75; beyond the finish
    // left turns negative and the clamp keeps 1.
    float left = gm->FinishPoint->position().z - gm->Player->transform().position().z;
    return std::clamp(1.0f - left / gm->TotalDistance, 0.0f, 1.0f);
}

void ProgressBarHandler::update() {
    if (FixedTouchField::Pressed) OnStartGame();
    if (!fill) fill = object().getComponent<UIImage>();
    if (UIImage* image = fill.get()) image->setFillAmount(distanceShare());
}

void ProgressBarHandler::OnStartGame() {
    for (auto& b : Bars)
        if (b) b->setBool("ResetVal", true);
}
