#include "runner/MagnetController.h"

#include "device/FixedTouchField.h"
#include "device/SoundManager.h"
#include "engine/StaticReset.h"
#include "flow/GameManager.h"

using namespace engine;

bool MagnetController::MagnetInWorking = false;
Ref<MagnetController> MagnetController::_instance;
static const StaticReset resetMagnet([] {
    MagnetController::MagnetInWorking = false;
    MagnetController::_instance = nullptr;
});

void MagnetController::reflect(Reflector& r) {
    r.field("MagnetBar", MagnetBar);
    r.field("MagneFillImg", MagneFillImg);
    r.field("MagnetCol", MagnetCol);
    r.field("Mainmenu", Mainmenu);
    r.operation("OnMagnetSuccess", this, &MagnetController::OnMagnetSuccess);
}

void MagnetController::start() {
    _instance = this;
    MagnetInWorking = false;
}

float MagnetController::fill() const { return MagneFillImg ? MagneFillImg->fillAmount() : remaining; }

void MagnetController::setFill(float value) {
    remaining = value;
    if (MagneFillImg) MagneFillImg->setFillAmount(value);
}

void MagnetController::OnMagnetSuccess() {
    ++grants;
    MagnetInWorking = true;
    setFill(1);
    if (MagnetBar) MagnetBar->setActive(true);
    if (MagnetCol) MagnetCol->setActive(true);
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::PickKey);
    if (!timer.running()) timer = startRoutine(MagneticWork());
    if (Mainmenu && Mainmenu->activeInHierarchy()) {
        if (GameManager* gm = GameManager::instane.get()) gm->StartGame();
        // The run has started: the next press on the drag surface only steers.
        FixedTouchField::Flag = true;
    }
}

Routine MagnetController::MagneticWork() {
    // Two hundred steps of 0.005 do not add up to exactly 1 in floats; what is left below a
    // thousandth of a step is an empty bar.
    constexpr float kEmpty = kFillStep * 1e-3f;
    while (true) {
        if (fill() > kEmpty) {
            setFill(fill() - kFillStep);
            co_await wait(kStepSeconds);
            continue;
        }
        co_await wait(0.01f);
        // A grant in this last moment refilled the bar: the same timer drains it again.
        if (fill() > kEmpty) continue;
        setFill(0);
        MagnetInWorking = false;
        if (MagnetBar) MagnetBar->setActive(false);
        if (MagnetCol) MagnetCol->setActive(false);
        co_return;
    }
}
