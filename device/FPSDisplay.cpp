/*
 * Smooths the unscaled frame time and draws it as text every frame, with one shared instance kept
 * through Instance.
 */
#include "device/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/StaticReset.h"
#include "engine/World.h"
#include "shared/SingleInstance.h"

using namespace engine;

Ref<FPSDisplay> FPSDisplay::Instance;
static const engine::StaticReset resetInstance([] { FPSDisplay::Instance.reset(); });

void FPSDisplay::reflect(Reflector& r) {
    r.field("fpsAnchor", fpsAnchor);
    r.field("color", color);
    r.field("fontSize", fontSize);
    r.field("deltaTime", deltaTime);
}

void FPSDisplay::awake() { keepSingleInstance(*this, Instance); }

void FPSDisplay::onDestroy() {
    // Only the registered instance clears the handle, so destroying a duplicate leaves it in
    // place.
    if (Instance.get() == this) Instance.reset();
}

std::string FPSDisplay::Text(float dt) {
    char line[64];
    float fps = dt > 0 ? 1.0f / dt : 0.0f;
    std::snprintf(line, sizeof line, "%.1f ms (%.0f fps)", static_cast<double>(dt * 1000.0f), static_cast<double>(fps));
    return line;
}

void FPSDisplay::update() {
    // Closes a tenth of the gap each frame: from 20 ms, a single 120 ms frame shows as 30 ms.
    // Starting from 0, the first readings show too short a time until the average catches up.
    deltaTime += (world().time().unscaledDeltaTime() - deltaTime) * 0.1f;
    auto& ui = world().system<UISystem>();
    Vec2 screen = ui.screenSize();
    // Two percent of the screen height in whole units: 1920 gives 38.
    float height = std::floor(2.0f * screen.y / 100.0f);
    LabelStyle style;
    style.fontSize = height * static_cast<float>(fontSize);
    style.color = color;
    style.alignment = fpsAnchor;
    // Measured from the bottom-left corner: the label sits along the top edge.
    ui.drawLabel(Rect{0, screen.y - height, screen.x, height}, Text(deltaTime), style);
}
