// The magnet: for about 16 s a volume around the bride catches every diamond it meets and sends it
// into her, so that her own contact collects it. The bar on the run's screen shows what is left.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class MagnetController : public engine::Component {
public:
    engine::Ref<engine::Object> MagnetBar;
    engine::Ref<engine::UIImage> MagneFillImg;
    engine::Ref<engine::Object> MagnetCol;
    engine::Ref<engine::Object> Mainmenu;

    static bool MagnetInWorking;
    // Magnets granted in this scene, for reports.
    int grants = 0;
    static engine::Ref<MagnetController> _instance;

    // One step of the bar, and the time it lasts: a full bar drains in 200 steps.
    static constexpr float kFillStep = 0.005f;
    static constexpr float kStepSeconds = 0.08f;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void OnMagnetSuccess();
    engine::Routine MagneticWork();

private:
    float fill() const;
    void setFill(float value);

    // A grant while the magnet works refills the bar of the timer already running; a second timer
    // beside it would drain the bar twice as fast.
    engine::RoutineHandle timer;
    // The fill when the scene gives the controller no bar picture.
    float remaining = 0;
};
