/*
 * On enabling, scales the post up, shows or hides its items by the selfie flag, and requests a
 * photo that ScreenshotHandler puts into Photo a frame later.
 */
#include "endings/InstaPop.h"

#include "endings/ScreenshotHandler.h"
#include "engine/Easing.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "flow/GameManager.h"

using namespace engine;

namespace {
constexpr int kPhotoWidth = 500;
constexpr int kPhotoHeight = 600;
}  // namespace

void InstaPop::reflect(Reflector& r) {
    r.field("CamPic", CamPic);
    r.field("Photo", Photo);
    r.field("Heart", Heart);
    r.field("dpBg", dpBg);
    r.field("Insta_Items", Insta_Items);
}

void InstaPop::onEnable() {
    if (GameManager* gm = GameManager::instane.get())
        CamPic = gm->CamPic ? gm->CamPic->getComponent<UIImage>() : nullptr;
    doScale(transform(), Vec3{1, 1, 1}, 0.4f);
    if (dpBg) {
        doScale(*dpBg, Vec3{1, 1, 1}, 0.5f).setEase(Ease::OutBounce);
        doLocalRotate(*dpBg, {0, 0, 10}, 0.5f);
    }
    // SimpleSelfie is static and read once here, so it must be set before the post is enabled.
    bool post = !GameManager::SimpleSelfie;
    for (auto& item : Insta_Items)
        if (item) item->setActive(post);
    // The delay matches the post's own 0.4 s scaling, so the heart grows once that ends.
    if (post && Heart) doScale(*Heart, Vec3{1, 1, 1}, 0.4f).setDelay(0.4f);
    ScreenshotHandler::TakeScreenshot_Static(kPhotoWidth, kPhotoHeight);
}
