#include "endings/ScreenshotHandler.h"

#include "endings/InstaPop.h"
#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "engine/UI.h"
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
    h->showPhoto();
}

// The picture becomes the sprite of `CamPic` and of the post's photo, so the post shows what the
// camera saw rather than an empty frame.
void ScreenshotHandler::showPhoto() {
    if (picture.empty()) return;
    if (!photoTexture) {
        photoTexture = std::make_unique<Texture>();
        photoTexture->name = "Photo";
        photoSprite = std::make_unique<Sprite>();
        photoSprite->name = "Photo";
        photoSprite->texture = photoTexture.get();
    }
    photoTexture->setPixels(picture);
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    if (UIImage* cam = gm->CamPic ? gm->CamPic->getComponent<UIImage>() : nullptr) cam->sprite = photoSprite.get();
    if (InstaPop* pop = gm->InstaPop ? gm->InstaPop->getComponent<InstaPop>() : nullptr)
        if (UIImage* shown = pop->Photo.get()) shown->sprite = photoSprite.get();
}
