#include "runner/ProgressBarHandler.h"

#include "device/FixedTouchField.h"

using namespace engine;

void ProgressBarHandler::reflect(Reflector& r) { r.field("Bars", Bars); }

void ProgressBarHandler::update() {
    if (FixedTouchField::Pressed) OnStartGame();
}

void ProgressBarHandler::OnStartGame() {
    for (auto& b : Bars)
        if (b) b->setBool("ResetVal", true);
}
