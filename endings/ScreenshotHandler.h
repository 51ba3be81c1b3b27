// The photo camera's snapshot for the photo post: the next frame of that camera is drawn into an
// off-screen picture of the asked size and framed on the post.
#pragma once

#include <memory>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"

class ScreenshotHandler : public engine::Component {
public:
    static engine::Ref<ScreenshotHandler> instance;

    engine::Ref<engine::Camera> myCamera;
    bool takeScreenshotOnNextFrame = false;

    void reflect(engine::Reflector& r) override;
    void awake() override;

    static void TakeScreenshot_Static(int width, int height);
    void TakeScreenshot(int width, int height);
    // The latest picture taken; empty before the first.
    const engine::Image& lastPicture() const { return picture; }
    int picturesTaken() const { return taken; }
    // The latest picture as a sprite, the one `CamPic` and the post show; null before the first.
    const engine::Sprite* photo() const { return photoSprite.get(); }

private:
    // Static with a Ref: the routine may run on the level controller and outlive this handler.
    static engine::Routine Capture(engine::Ref<ScreenshotHandler> self);
    void showPhoto();
    engine::Image picture;
    std::unique_ptr<engine::Texture> photoTexture;
    std::unique_ptr<engine::Sprite> photoSprite;
    int width = 0, height = 0;
    int taken = 0;
};
