// The UI toolkit's layout and input: rectangle layout under parents, scalers and scale, routing of
// presses to the element on top and down/up/click/drag sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/Input.h"
#include "engine/Operations.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineChecks.h"
#include "tests/support/UIFixture.h"

using namespace engine;
using namespace test_support;

namespace {

// Only the down, to show that each kind of event finds its own nearest handler.
class DownOnly : public Component, public PointerDownHandler {
public:
    // Points at the list the fixture's recorders write to, so that the events of both kinds of
    // handler can be compared in one sequence. It must be set before a press arrives.
    std::vector<std::string>* events = nullptr;
    // Uses the same "Name:down" form as the recorders, because the tests compare these strings
    // exactly.
    void onPointerDown(const PointerEventData&) override { events->push_back(object().name + ":down"); }
};

}  // namespace

// ---- layout ----

struct LayoutCase {
    const char* name;
    // Anchors are fractions of the parent's rectangle and the pivot is a fraction of the element's
    // own. The last two are in canvas units.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;
};

using RectTransformLayout = UIFixture;

// The size is the span between the anchors plus sizeDelta. The pivot point is placed at the
// matching fraction of the anchor span, moved by anchoredPosition, and the rectangle is then laid
// out around it.
TEST_F(RectTransformLayout, AnchorsPivotAndSizeInsideAParent) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    // The expected values below all build on this parent, so the test stops here if the panel is
    // not where it should be.
    ASSERT_TRUE(near(panel->getComponent<RectTransform>()->rect(), {100, 200, 400, 300}));
    // Take the middle band: the anchors span x 200 to 400 and meet at y 350. The width is 200 + 10
    // = 210 and the height 0 + 40 = 40. Centred on (300, 350), that gives {195, 330, 210, 40}. A
    // negative sizeDelta works as an inset, as in the third case.
    const LayoutCase cases[] = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 325, 100, 50}},
        {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 400, 300}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 220, 380, 260}},
        {"bottom-left corner with offset", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}, {110, 220, 50, 60}},
        {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 60}, {440, 420, 50, 60}},
        {"bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {100, 420, 400, 80}},
        {"pivot at the left edge", {0.5f, 0}, {0.5f, 0}, {0, 0.5f}, {5, 30}, {40, 20}, {305, 220, 40, 20}},
        {"middle band of the anchors",
         {0.25f, 0.5f},
         {0.75f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 40},
         {195, 330, 210, 40}},
    };
    // Each case adds another child under the same panel. Siblings do not affect one another's
    // layout, so none has to be removed.
    for (const auto& c : cases) {
        Object* o = world.createObject(c.name, panel);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        EXPECT_TRUE(near(rt->rect(), c.expected)) << c.name;
    }
}

// The lopsided pivot is deliberate: stretch has to give the same rectangle whatever the pivot is,
// while setAnchoredSize leaves the pivot alone.
TEST_F(RectTransformLayout, HelpersPlaceWhatTheySay) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    auto* rt = world.createObject("Inset", panel)->addComponent<RectTransform>();
    rt->pivot = {0.2f, 0.9f};
    // The insets are taken in the order left, bottom, right, top. The width is 400 - 10 - 30 =
    // 360, the height 300 - 20 - 40 = 240, and the corner lands at (110, 220).
    rt->stretch(10, 20, 30, 40);
    EXPECT_TRUE(near(rt->rect(), {110, 220, 360, 240}));
    rt->setAnchoredSize({1, 0}, {50, 50});
    rt->anchoredPosition = {};
    // The parent's bottom-right corner is (500, 200). The pivot lies 0.2 × 50 = 10 from the left
    // and 0.9 × 50 = 45 from the bottom of the box, so the box starts at (490, 155).
    EXPECT_TRUE(near(rt->rect(), {490, 155, 50, 50})) << "the pivot sits on the bottom-right corner of the parent";
}

// Scale comes from the ordinary transform and is applied on top of the anchor layout, so sizeDelta
// stays the same throughout.
TEST_F(RectTransformLayout, ScaleWorksAboutThePivotAndCarriesToChildren) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    auto* child = world.createObject("Child", panel)->addComponent<RectTransform>();
    child->sizeDelta = {100, 50};  // centred: {250, 325, 100, 50}

    child->transform().setLocalScale({2, 2, 1});
    EXPECT_TRUE(near(child->rect(), {200, 300, 200, 100})) << "grows about its own centre";

    // The child's own scale is reset first, so that the next figures show the panel's scale alone.
    child->transform().setLocalScale(Vec3::one());
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    EXPECT_TRUE(near(panel->getComponent<RectTransform>()->rect(), {100, 200, 200, 150}))
        << "shrinks towards its bottom-left pivot";
    // The child's centre lay (200, 150) from the panel's pivot. Halved, that is (100, 75), which
    // puts the centre at (200, 275). With a size of 50 by 25 the corner is at (175, 262.5).
    EXPECT_TRUE(near(child->rect(), {175, 262.5f, 50, 25})) << "children follow the parent's scale";

    panel->transform().setLocalScale({0, 0, 1});
    // The point tested is the child's centre at full scale. With a zero scale above it the child
    // has no area left, and the hit test must answer false rather than fail.
    EXPECT_FALSE(child->contains({300, 350})) << "a panel scaled to nothing catches no presses";
}

// Group has no RectTransform, so Fill is measured against the nearest one above it, which is
// Panel. Loose has neither a parent nor a canvas and takes the whole screen as its parent
// rectangle.
TEST_F(RectTransformLayout, PlainObjectsBetweenAreTransparentAndAnElementOffCanvasUsesTheScreen) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    Object* group = world.createObject("Group", panel);
    auto* rt = world.createObject("Fill", group)->addComponent<RectTransform>();
    rt->stretch();
    EXPECT_TRUE(near(rt->rect(), {100, 200, 400, 300}));

    auto* loose = world.createObject("Loose")->addComponent<RectTransform>();
    loose->stretch();
    EXPECT_TRUE(near(loose->rect(), {0, 0, 1080, 1920}));
}

struct ScalerCase {
    const char* name;
    ScaleMode mode;
    // The factor matters only in ConstantPixelSize mode and the match only in ScaleWithScreenSize
    // mode. In the other mode each is filler.
    float factor, match, expectedScale;
};

TEST_F(RectTransformLayout, CanvasScalerSetsPixelsPerCanvasUnit) {
    // Only the height differs from the reference: the width ratio is 1080 / 1080 = 1 and the
    // height ratio 2340 / 1920 = 1.21875. This lets the cases tell which side is being followed.
    ASSERT_TRUE(ui.setScreenSize(1080, 2340));
    auto* scaler = canvasObject->addComponent<CanvasScaler>();
    scaler->referenceResolution = {1080, 1920};
    auto* box = world.createObject("Box", canvasObject)->addComponent<RectTransform>();
    box->sizeDelta = {100, 100};
    auto* label = box->object().addComponent<Text>();
    label->fontSize = 20;
    label->outlineWidth = 4;
    label->shadowOffset = {2, -6};
    // Halfway means the geometric mean, the square root of 1 × 1.21875, about 1.104, and not the
    // plain average of about 1.109. A match of 3 counts as 1.
    const ScalerCase cases[] = {
        {"follows the width", ScaleMode::ScaleWithScreenSize, 1, 0, 1.0f},
        {"follows the height", ScaleMode::ScaleWithScreenSize, 1, 1, 2340.0f / 1920.0f},
        {"halfway in log space", ScaleMode::ScaleWithScreenSize, 1, 0.5f, std::sqrt(2340.0f / 1920.0f)},
        {"match is clamped", ScaleMode::ScaleWithScreenSize, 1, 3, 2340.0f / 1920.0f},
        {"constant factor", ScaleMode::ConstantPixelSize, 2, 0, 2.0f},
        {"unusable factor falls back to 1", ScaleMode::ConstantPixelSize, -1, 0, 1.0f},
    };
    // All three scaler fields are rewritten in each round, so nothing carries over. No frame runs
    // between the change and the checks, so the scale has to follow the fields at once.
    for (const auto& c : cases) {
        scaler->uiScaleMode = c.mode;
        scaler->scaleFactor = c.factor;
        scaler->matchWidthOrHeight = c.match;
        float side = 100 * c.expectedScale;
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.expectedScale) << c.name;
        // The box is anchored to the middle of the screen, (540, 1170), so it grows evenly about
        // that point. A factor of 2 gives a side of 200 from (440, 1070).
        EXPECT_TRUE(near(box->rect(), {540 - side / 2, 1170 - side / 2, side, side})) << c.name;
        auto items = ui.drawList();
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_NEAR(items[0].fontSize, 20 * c.expectedScale, 1e-3) << c.name;
        // The outline and the shadow stay in proportion to the letters.
        EXPECT_NEAR(items[0].outlineWidth, 4 * c.expectedScale, 1e-3) << c.name;
        EXPECT_NEAR(items[0].shadowOffset.x, 2 * c.expectedScale, 1e-3) << c.name;
        EXPECT_NEAR(items[0].shadowOffset.y, -6 * c.expectedScale, 1e-3) << c.name;
    }
}

// Starts with the safe area equal to the whole screen, narrows it, then changes the screen. The
// order matters, because the new screen has to throw away a safe area that was made for the old
// one.
TEST_F(RectTransformLayout, ScreenSizeAndSafeArea) {
    auto* full = world.createObject("Full", canvasObject)->addComponent<RectTransform>();
    full->stretch();
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_TRUE(ui.setSafeArea({0, 80, 1080, 1760}));
    EXPECT_EQ(ui.safeArea(), (Rect{0, 80, 1080, 1760}));

    ASSERT_TRUE(ui.setScreenSize(720, 1280));
    EXPECT_TRUE(near(full->rect(), {0, 0, 720, 1280})) << "the root canvas covers the new screen";
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 720, 1280})) << "a new screen resets the safe area";

    // This area would reach y 80 + 1280 = 1360 on a screen 1280 high. It is refused outright
    // rather than cut to fit, and so is the next one, which starts left of the screen.
    EXPECT_FALSE(ui.setSafeArea({0, 80, 720, 1280}));
    EXPECT_FALSE(ui.setSafeArea({-1, 0, 10, 10}));
    EXPECT_FALSE(ui.setScreenSize(0, 1280));
    EXPECT_FALSE(ui.setScreenSize(720, 100000));
    // Refused values change nothing: size and safe area are still those of the last accepted call.
    EXPECT_EQ(ui.screenSize(), (Vec2{720, 1280}));
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 720, 1280}));
    EXPECT_TRUE(logged(world, LogLevel::Error, "safe area"));
    EXPECT_TRUE(logged(world, LogLevel::Error, "screen size 0x1280"));
}

// ---- routing ----

struct RoutingCase {
    const char* name;
    // Runs once both pictures and their recorders are in place, so it can change or disable any of
    // them.
    std::function<void(Object* back, Object* front)> setup;
    std::vector<std::string> expected;
};

using UIRouting = UIFixture;

TEST_F(UIRouting, PressGoesToTheTopMostShownRaycastTarget) {
    // The target is picked by graphic first, and only then is a handler looked for on it and its
    // ancestors. With the front's handler disabled the press therefore reaches no one: Back is a
    // sibling, not an ancestor. Colour plays no part, so a fully clear picture still catches.
    const RoutingCase cases[] = {
        {"later sibling is on top", [](Object*, Object*) {}, {"Front:down", "Front:up", "Front:click"}},
        {"not a raycast target",
         [](Object*, Object* f) { f->getComponent<UIImage>()->raycastTarget = false; },
         {"Back:down", "Back:up", "Back:click"}},
        {"hidden", [](Object*, Object* f) { f->setActive(false); }, {"Back:down", "Back:up", "Back:click"}},
        {"graphic disabled",
         [](Object*, Object* f) { f->getComponent<UIImage>()->setEnabled(false); },
         {"Back:down", "Back:up", "Back:click"}},
        {"group lets presses through",
         [](Object*, Object* f) { f->addComponent<CanvasGroup>()->blocksRaycasts = false; },
         {"Back:down", "Back:up", "Back:click"}},
        {"front's handler disabled: the press stops at the front, unhandled",
         [](Object*, Object* f) { f->getComponent<Recorder>()->setEnabled(false); },
         {}},
        {"moved below by sibling index",
         [](Object*, Object* f) { f->transform().setSiblingIndex(0); },
         {"Back:down", "Back:up", "Back:click"}},
        {"transparent still catches",
         [](Object*, Object* f) { f->getComponent<UIImage>()->color = Color::clear(); },
         {"Front:down", "Front:up", "Front:click"}},
    };
    for (const auto& c : cases) {
        // The two squares overlap from 200 to 400 on both axes. The tap at (250, 250) is inside
        // both, so only the stacking rules decide which one gets it.
        Object* back = picture("Back", canvasObject, {100, 100, 300, 300});
        Object* front = picture("Front", canvasObject, {200, 200, 300, 300});
        recorded(back);
        recorded(front);
        c.setup(back, front);
        // The list is shared by all rounds, so it is emptied just before the tap whose events are
        // compared.
        events.clear();
        tap({250, 250});
        EXPECT_EQ(events, c.expected) << c.name;
        // Both are removed so that pictures from one round do not cover those of the next.
        world.destroyImmediate(back);
        world.destroyImmediate(front);
    }
}

// The tap hits Icon, which has no handler. The down stops at Row, while the up and the click climb
// past it to Panel. Panel gets its click even though another object took the down.
TEST_F(UIRouting, EachEventGoesToTheNearestAncestorHandlingIt) {
    Object* panel = picture("Panel", canvasObject, {0, 0, 1080, 1920});
    recorded(panel);
    Object* row = element("Row", panel, {100, 100, 500, 500});
    row->addComponent<DownOnly>()->events = &events;
    picture("Icon", row, {0, 0, 100, 100});  // handles nothing itself
    tap({150, 150});
    EXPECT_EQ(events, (std::vector<std::string>{"Row:down", "Panel:up", "Panel:click"}));
}

TEST_F(UIRouting, CanvasesStackBySortingOrderThenHierarchy) {
    Object* lower = picture("Lower", canvasObject, {0, 0, 500, 500});
    recorded(lower);
    Object* overlay = world.createObject("Overlay");
    overlay->addComponent<RectTransform>();
    Canvas* second = overlay->addComponent<Canvas>();
    Object* upper = picture("Upper", overlay, {0, 0, 500, 500});
    recorded(upper);

    // With equal sorting orders the canvas later in the hierarchy wins, so the first tap goes to
    // Upper. An order of -1 then puts it below the other canvas.
    tap({10, 10});
    second->sortingOrder = -1;
    tap({10, 10});
    second->setEnabled(false);
    // The high order would bring this canvas back to the top, so the third tap reaching Lower
    // shows that a disabled canvas is left out whatever its order.
    second->sortingOrder = 5;
    tap({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"Upper:down", "Upper:up", "Upper:click", "Lower:down", "Lower:up",
                                                "Lower:click", "Lower:down", "Lower:up", "Lower:click"}));
    EXPECT_EQ(ui.raycast({600, 600}), nullptr);
}

struct Step {
    // ReleaseAll ignores the position, the id and the button, as it ends all presses at once.
    enum Kind { Down, Move, Up, ReleaseAll } kind;
    Vec2 position;
    // The mouse cases use -1 here, and fingers count from 0.
    int id = 0;
    // Used only by the down and up steps. 0 is the left mouse button and 1 the right, which starts
    // no press.
    int button = 0;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST_F(UIRouting, DownUpClickAndDragSequences) {
    Object* a = picture("A", canvasObject, {100, 100, 200, 200});
    recorded(a);
    // Label covers 150 to 250 on both axes, so a release at (200, 200) lands on it. A click still
    // counts, because the handler found from there is the A that was pressed.
    picture("Label", a, {50, 50, 100, 100});  // a raycast target inside A, handling nothing
    Object* b = picture("B", canvasObject, {600, 100, 200, 200});
    recorded(b);
    // Set here so that the small move does not depend on the default: going from (120, 120) to
    // (125, 125) is about 7 units, which is under 10.
    ui.dragThreshold = 10;
    const Vec2 inA{120, 120}, onLabel{200, 200}, inB{700, 200}, outside{500, 1000};
    using S = Step;
    // A click needs the release to be over the pressed element, while the up goes to that element
    // wherever the pointer ends. Drags come from move steps only, so a release far away gives no
    // drag events. When there was a drag, endDrag comes last, after the up and the click.
    const SequenceCase cases[] = {
        {"press and release inside", {{S::Down, inA}, {S::Up, inA}}, {"A:down", "A:up", "A:click"}},
        {"released on a child of the pressed element",
         {{S::Down, inA}, {S::Up, onLabel}},
         {"A:down", "A:up", "A:click"}},
        {"released outside: up without click", {{S::Down, inA}, {S::Up, outside}}, {"A:down", "A:up"}},
        {"released over another element", {{S::Down, inA}, {S::Up, inB}}, {"A:down", "A:up"}},
        {"pressed outside, released inside", {{S::Down, outside}, {S::Up, inA}}, {}},
        {"moved off and back",
         {{S::Down, inA}, {S::Move, outside}, {S::Move, inA}, {S::Up, inA}},
         {"A:down", "A:beginDrag", "A:drag", "A:drag", "A:up", "A:click", "A:endDrag"}},
        {"small moves stay a press",
         {{S::Down, inA}, {S::Move, {125, 125}}, {S::Up, {125, 125}}},
         {"A:down", "A:up", "A:click"}},
        {"two fingers keep their own presses",
         {{S::Down, inA, 0}, {S::Down, inB, 1}, {S::Up, inB, 0}, {S::Up, inB, 1}},
         {"A:down", "B:down", "A:up", "B:up", "B:click"}},
        {"left mouse button presses", {{S::Down, inA, -1}, {S::Up, inA, -1}}, {"A:down", "A:up", "A:click"}},
        {"right mouse button does not", {{S::Down, inA, -1, 1}, {S::Up, inA, -1, 1}}, {}},
        {"focus lost mid-press: up without click", {{S::Down, inA}, {S::ReleaseAll, {}}}, {"A:down", "A:up"}},
    };
    for (const auto& c : cases) {
        events.clear();
        // One frame runs per step, so each input is handled before the next is queued. Each case
        // also releases what it pressed, leaving no pointer down for the next one.
        for (const Step& s : c.steps) {
            if (s.kind == S::Down) input.pointerDown(s.id, s.position, s.button);
            if (s.kind == S::Move) input.pointerMove(s.id, s.position);
            if (s.kind == S::Up) input.pointerUp(s.id, s.position, s.button);
            if (s.kind == S::ReleaseAll) input.releaseAll();
            frame();
        }
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

// The recorder keeps only its latest event, so each group of checks reads the event that came last
// in that frame.
TEST_F(UIRouting, EventDataCarriesPressPositionAndDelta) {
    Recorder* rec = recorded(picture("A", canvasObject, {0, 0, 500, 500}));
    input.pointerDown(3, {100, 100});
    frame();
    EXPECT_EQ(rec->last.pointerId, 3);
    EXPECT_EQ(rec->last.hit.get(), &rec->object());
    input.pointerMove(3, {130, 100});
    input.pointerMove(3, {150, 120});
    frame();
    EXPECT_EQ(rec->last.position, (Vec2{150, 120}));
    // Both moves fall within one frame, yet the delta runs from (130, 100) to (150, 120). Measured
    // from the press it would have been (50, 20).
    EXPECT_EQ(rec->last.delta, (Vec2{20, 20})) << "since the previous event of this pointer";
    input.pointerUp(3, {600, 600});
    frame();
    EXPECT_EQ(events.back(), "A:endDrag");
    // The press position survives the whole sequence, while position and hit belong to the
    // release. (600, 600) is outside the 500 by 500 picture, so the hit is null.
    EXPECT_EQ(rec->last.pressPosition, (Vec2{100, 100}));
    EXPECT_EQ(rec->last.position, (Vec2{600, 600}));
    EXPECT_EQ(rec->last.hit.get(), nullptr);
}

// The recorder and the button sit on the same object and both see the down, so the test can check
// the events and the visual state side by side.
TEST_F(UIRouting, HidingThePressedElementWithholdsItsUpAndClick) {
    Object* a = picture("A", canvasObject, {0, 0, 500, 500});
    recorded(a);
    Button* b = a->addComponent<Button>();
    input.pointerDown(0, {10, 10});
    frame();
    EXPECT_EQ(b->currentState(), SelectionState::Pressed);
    a->setActive(false);
    input.pointerUp(0, {10, 10});
    frame();
    // Shown again only after the release has been handled, so the element was hidden at the moment
    // when its up and click would have come.
    a->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"A:down"}));
    EXPECT_EQ(b->currentState(), SelectionState::Normal) << "not stuck pressed after being hidden";
}

// The picture has no handler, so a graphic under the pointer is enough. The mouse counts while it
// merely hovers, but a finger has a position only while it is down.
TEST_F(UIRouting, PointerOverUI) {
    picture("A", canvasObject, {0, 0, 500, 500});
    input.pointerMove(Input::kMouse, {10, 10});
    input.pointerDown(0, {800, 800});
    frame();
    EXPECT_TRUE(ui.isPointerOverUI(Input::kMouse));
    EXPECT_FALSE(ui.isPointerOverUI(0));
    EXPECT_FALSE(ui.isPointerOverUI(7)) << "a finger that is not down";
}
