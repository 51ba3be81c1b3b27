#include "endings/ScreenshotHandler.h"

#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

Ref<ScreenshotHandler> ScreenshotHandler::instance;
static const StaticReset resetScreenshotInstance([] { ScreenshotHandler::instance.reset(); });

void ScreenshotHandler::reflect(Reflector& r) { r.field("takeScreenshotOnNextFrame", takeScreenshotOnNextFrame); }

void ScreenshotHandler::awake() {
    instance = this;
    myCamera = object().getComponent<Camera>();
}

void ScreenshotHandler::TakeScreenshot_Static(int width, int height) {
    if (ScreenshotHandler* h = instance.get()) h->TakeScreenshot(width, height);
}

void ScreenshotHandler::TakeScreenshot(int w, int h) {
    width = w;
    height = h;
    takeScreenshotOnNextFrame = true;
    // The handler may sit on a hidden camera; the routine then runs on the level controller.
    Component* runner = object().activeInHierarchy() ? static_cast<Component*>(this) : GameManager::instane.get();
    if (runner) runner->startRoutine(Capture(Ref<ScreenshotHandler>(this)));
}

// After the camera's next frame: the picture is made, framed on the post, and the camera goes back
// to the screen (the off-screen target lives only inside the render call).
Routine ScreenshotHandler::Capture(Ref<ScreenshotHandler> self) {
    co_await nextFrame();
    ScreenshotHandler* h = self.get();
    if (!h || !h->takeScreenshotOnNextFrame) co_return;
    h->takeScreenshotOnNextFrame = false;
    if (h->myCamera)
        h->picture = h->world().system<RenderSystem>().renderToImage(*h->myCamera, h->width, h->height);
    else
        h->picture = Image::filled(h->width, h->height, Color::black());
    ++h->taken;
    h->world().log().debug("photo " + std::to_string(h->picture.width) + "x" + std::to_string(h->picture.height));
}
