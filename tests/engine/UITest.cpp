// The UI toolkit: rectangle layout under parents, scalers and scale, routing of presses to the
// element on top, down/up/click/drag sequences, buttons and toggles, pictures and the draw list.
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

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

::testing::AssertionResult near(const Rect& a, const Rect& b, float tolerance = 1e-3f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                         << "} is not near {" << b.x << ", " << b.y << ", " << b.width << ", "
                                         << b.height << "}";
}

bool logged(World& world, LogLevel level, const std::string& fragment) {
    for (auto& line : world.log().lines())
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Notes every pointer event it gets as "Name:kind" and keeps the data of the last one.
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public DragHandler {
public:
    std::vector<std::string>* events = nullptr;
    PointerEventData last;

    void onPointerDown(const PointerEventData& e) override { note("down", e); }
    void onPointerUp(const PointerEventData& e) override { note("up", e); }
    void onPointerClick(const PointerEventData& e) override { note("click", e); }
    void onBeginDrag(const PointerEventData& e) override { note("beginDrag", e); }
    void onDrag(const PointerEventData& e) override { note("drag", e); }
    void onEndDrag(const PointerEventData& e) override { note("endDrag", e); }

private:
    void note(const char* kind, const PointerEventData& e) {
        last = e;
        if (events) events->push_back(object().name + ":" + kind);
    }
};

// Only the down, to show that each kind of event finds its own nearest handler.
class DownOnly : public Component, public PointerDownHandler {
public:
    std::vector<std::string>* events = nullptr;
    void onPointerDown(const PointerEventData&) override { events->push_back(object().name + ":down"); }
};

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        canvasObject = world.createObject("Canvas");
        canvasObject->addComponent<RectTransform>();
        canvas = canvasObject->addComponent<Canvas>();
    }

    // An element placed by its bottom-left corner in its parent's rectangle.
    Object* element(const std::string& name, Object* parent, Rect r) {
        Object* o = world.createObject(name, parent);
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return o;
    }
    Object* picture(const std::string& name, Object* parent, Rect r) {
        Object* o = element(name, parent, r);
        o->addComponent<UIImage>();
        return o;
    }
    Recorder* recorded(Object* o) {
        auto* rec = o->addComponent<Recorder>();
        rec->events = &events;
        return rec;
    }
    Button* button(const std::string& name, Object* parent, Rect r, int* clicks = nullptr) {
        auto* b = picture(name, parent, r)->addComponent<Button>();
        if (clicks) b->onClick.addListener([clicks] { ++*clicks; });
        return b;
    }

    void frame() { world.step(kFrame); }
    void tap(Vec2 p, int id = 0) {
        input.pointerDown(id, p);
        frame();
        input.pointerUp(id, p);
        frame();
    }

    World world;
    UISystem& ui = world.system<UISystem>();
    Input& input = world.system<Input>();
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> events;
};

}  // namespace

// ---- layout ----

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;
};

using RectTransformLayout = UIFixture;

TEST_F(RectTransformLayout, AnchorsPivotAndSizeInsideAParent) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    ASSERT_TRUE(near(panel->getComponent<RectTransform>()->rect(), {100, 200, 400, 300}));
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

TEST_F(RectTransformLayout, HelpersPlaceWhatTheySay) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    auto* rt = world.createObject("Inset", panel)->addComponent<RectTransform>();
    rt->pivot = {0.2f, 0.9f};
    rt->stretch(10, 20, 30, 40);
    EXPECT_TRUE(near(rt->rect(), {110, 220, 360, 240}));
    rt->setAnchoredSize({1, 0}, {50, 50});
    rt->anchoredPosition = {};
    EXPECT_TRUE(near(rt->rect(), {490, 155, 50, 50})) << "the pivot sits on the bottom-right corner of the parent";
}

TEST_F(RectTransformLayout, ScaleWorksAboutThePivotAndCarriesToChildren) {
    Object* panel = element("Panel", canvasObject, {100, 200, 400, 300});
    auto* child = world.createObject("Child", panel)->addComponent<RectTransform>();
    child->sizeDelta = {100, 50};  // centred: {250, 325, 100, 50}

    child->transform().setLocalScale({2, 2, 1});
    EXPECT_TRUE(near(child->rect(), {200, 300, 200, 100})) << "grows about its own centre";

    child->transform().setLocalScale(Vec3::one());
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    EXPECT_TRUE(near(panel->getComponent<RectTransform>()->rect(), {100, 200, 200, 150}))
        << "shrinks towards its bottom-left pivot";
    EXPECT_TRUE(near(child->rect(), {175, 262.5f, 50, 25})) << "children follow the parent's scale";

    panel->transform().setLocalScale({0, 0, 1});
    EXPECT_FALSE(child->contains({300, 350})) << "a panel scaled to nothing catches no presses";
}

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
    float factor, match, expectedScale;
};

TEST_F(RectTransformLayout, CanvasScalerSetsPixelsPerCanvasUnit) {
    ASSERT_TRUE(ui.setScreenSize(1080, 2340));
    auto* scaler = canvasObject->addComponent<CanvasScaler>();
    scaler->referenceResolution = {1080, 1920};
    auto* box = world.createObject("Box", canvasObject)->addComponent<RectTransform>();
    box->sizeDelta = {100, 100};
    auto* label = box->object().addComponent<Text>();
    label->fontSize = 20;
    label->outlineWidth = 4;
    label->shadowOffset = {2, -6};
    const ScalerCase cases[] = {
        {"follows the width", ScaleMode::ScaleWithScreenSize, 1, 0, 1.0f},
        {"follows the height", ScaleMode::ScaleWithScreenSize, 1, 1, 2340.0f / 1920.0f},
        {"halfway in log space", ScaleMode::ScaleWithScreenSize, 1, 0.5f, std::sqrt(2340.0f / 1920.0f)},
        {"match is clamped", ScaleMode::ScaleWithScreenSize, 1, 3, 2340.0f / 1920.0f},
        {"constant factor", ScaleMode::ConstantPixelSize, 2, 0, 2.0f},
        {"unusable factor falls back to 1", ScaleMode::ConstantPixelSize, -1, 0, 1.0f},
    };
    for (const auto& c : cases) {
        scaler->uiScaleMode = c.mode;
        scaler->scaleFactor = c.factor;
        scaler->matchWidthOrHeight = c.match;
        float side = 100 * c.expectedScale;
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.expectedScale) << c.name;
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

TEST_F(RectTransformLayout, ScreenSizeAndSafeArea) {
    auto* full = world.createObject("Full", canvasObject)->addComponent<RectTransform>();
    full->stretch();
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 1080, 1920}));
    EXPECT_TRUE(ui.setSafeArea({0, 80, 1080, 1760}));
    EXPECT_EQ(ui.safeArea(), (Rect{0, 80, 1080, 1760}));

    ASSERT_TRUE(ui.setScreenSize(720, 1280));
    EXPECT_TRUE(near(full->rect(), {0, 0, 720, 1280})) << "the root canvas covers the new screen";
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 720, 1280})) << "a new screen resets the safe area";

    EXPECT_FALSE(ui.setSafeArea({0, 80, 720, 1280}));
    EXPECT_FALSE(ui.setSafeArea({-1, 0, 10, 10}));
    EXPECT_FALSE(ui.setScreenSize(0, 1280));
    EXPECT_FALSE(ui.setScreenSize(720, 100000));
    EXPECT_EQ(ui.screenSize(), (Vec2{720, 1280}));
    EXPECT_EQ(ui.safeArea(), (Rect{0, 0, 720, 1280}));
    EXPECT_TRUE(logged(world, LogLevel::Error, "safe area"));
    EXPECT_TRUE(logged(world, LogLevel::Error, "screen size 0x1280"));
}

// ---- routing ----

struct RoutingCase {
    const char* name;
    std::function<void(Object* back, Object* front)> setup;
    std::vector<std::string> expected;
};

using UIRouting = UIFixture;

TEST_F(UIRouting, PressGoesToTheTopMostShownRaycastTarget) {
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
        Object* back = picture("Back", canvasObject, {100, 100, 300, 300});
        Object* front = picture("Front", canvasObject, {200, 200, 300, 300});
        recorded(back);
        recorded(front);
        c.setup(back, front);
        events.clear();
        tap({250, 250});
        EXPECT_EQ(events, c.expected) << c.name;
        world.destroyImmediate(back);
        world.destroyImmediate(front);
    }
}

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

    tap({10, 10});
    second->sortingOrder = -1;
    tap({10, 10});
    second->setEnabled(false);
    second->sortingOrder = 5;
    tap({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"Upper:down", "Upper:up", "Upper:click", "Lower:down", "Lower:up",
                                                "Lower:click", "Lower:down", "Lower:up", "Lower:click"}));
    EXPECT_EQ(ui.raycast({600, 600}), nullptr);
}

struct Step {
    enum Kind { Down, Move, Up, ReleaseAll } kind;
    Vec2 position;
    int id = 0;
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
    picture("Label", a, {50, 50, 100, 100});  // a raycast target inside A, handling nothing
    Object* b = picture("B", canvasObject, {600, 100, 200, 200});
    recorded(b);
    ui.dragThreshold = 10;
    const Vec2 inA{120, 120}, onLabel{200, 200}, inB{700, 200}, outside{500, 1000};
    using S = Step;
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
    EXPECT_EQ(rec->last.delta, (Vec2{20, 20})) << "since the previous event of this pointer";
    input.pointerUp(3, {600, 600});
    frame();
    EXPECT_EQ(events.back(), "A:endDrag");
    EXPECT_EQ(rec->last.pressPosition, (Vec2{100, 100}));
    EXPECT_EQ(rec->last.position, (Vec2{600, 600}));
    EXPECT_EQ(rec->last.hit.get(), nullptr);
}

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
    a->setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"A:down"}));
    EXPECT_EQ(b->currentState(), SelectionState::Normal) << "not stuck pressed after being hidden";
}

TEST_F(UIRouting, PointerOverUI) {
    picture("A", canvasObject, {0, 0, 500, 500});
    input.pointerMove(Input::kMouse, {10, 10});
    input.pointerDown(0, {800, 800});
    frame();
    EXPECT_TRUE(ui.isPointerOverUI(Input::kMouse));
    EXPECT_FALSE(ui.isPointerOverUI(0));
    EXPECT_FALSE(ui.isPointerOverUI(7)) << "a finger that is not down";
}

// ---- buttons and toggles ----

class ButtonTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        panel = element("Panel", canvasObject, {0, 0, 1080, 1920});
        play = button("Play", panel, {100, 100, 200, 100}, &clicks);
    }
    Object* panel = nullptr;
    Button* play = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClickRunsListenersOnlyWhenInteractable) {
    tap({150, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui.selected(), play);

    play->interactable = false;
    tap({150, 150});
    EXPECT_EQ(clicks, 1);
    std::string why;
    EXPECT_FALSE(ui.clickButton(*play, &why));
    EXPECT_EQ(why, "Canvas/Panel/Play is not interactable");

    play->interactable = true;
    panel->addComponent<CanvasGroup>()->interactable = false;
    tap({150, 150});
    EXPECT_EQ(clicks, 1) << "a locked group above locks the button";
    EXPECT_EQ(play->currentState(), SelectionState::Disabled);
}

struct RefusalCase {
    const char* name;
    std::function<void(Button&)> setup;
    std::string reason;
};

TEST_F(ButtonTest, ClickButtonRefusesWithTheReason) {
    const RefusalCase cases[] = {
        {"hidden itself", [](Button& b) { b.object().setActive(false); }, "Canvas/Panel/Play is hidden"},
        {"hidden parent", [](Button& b) { b.object().parent()->setActive(false); },
         "Canvas/Panel/Play is hidden (Canvas/Panel is hidden)"},
        {"component disabled", [](Button& b) { b.setEnabled(false); }, "the Button on Canvas/Panel/Play is disabled"},
        {"not interactable", [](Button& b) { b.interactable = false; }, "Canvas/Panel/Play is not interactable"},
        {"locked group", [](Button& b) { b.object().parent()->addComponent<CanvasGroup>()->interactable = false; },
         "Canvas/Panel/Play is not interactable: the CanvasGroup on Canvas/Panel is not interactable"},
        {"group lets presses through",
         [](Button& b) { b.object().addComponent<CanvasGroup>()->blocksRaycasts = false; },
         "Canvas/Panel/Play cannot be pressed: the CanvasGroup on Canvas/Panel/Play lets presses through"},
        {"canvas disabled", [](Button& b) { b.object().parent()->parent()->getComponent<Canvas>()->setEnabled(false); },
         "Canvas/Panel/Play is on a disabled canvas (Canvas)"},
        {"off any canvas", [](Button& b) { b.object().setParent(nullptr); }, "Play is not on a canvas"},
    };
    world.destroyImmediate(panel);
    for (const auto& c : cases) {
        Object* fresh = element("Panel", canvasObject, {0, 0, 1080, 1920});
        Button* b = button("Play", fresh, {100, 100, 200, 100}, &clicks);
        c.setup(*b);
        std::string why;
        EXPECT_FALSE(ui.clickButton(*b, &why)) << c.name;
        EXPECT_EQ(why, c.reason) << c.name;
        world.destroyImmediate(&b->object());
        world.destroyImmediate(fresh);
        canvas->setEnabled(true);
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ClickButtonByPath) {
    std::string why;
    EXPECT_TRUE(ui.clickButton("Canvas/Panel/Play", &why)) << why;
    EXPECT_TRUE(ui.clickButton("/Canvas/Panel/Play", &why)) << why;
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(ui.clickButton("Canvas/Panel/Ply", &why));
    EXPECT_EQ(why, "no object at \"Canvas/Panel/Ply\"");
    EXPECT_FALSE(ui.clickButton("Canvas/Panel", &why));
    EXPECT_EQ(why, "Canvas/Panel has no button or toggle");
    play->object().setActive(false);
    EXPECT_FALSE(ui.clickButton("Canvas/Panel/Play", &why)) << "hidden objects are found, then refused";
    EXPECT_EQ(why, "Canvas/Panel/Play is hidden");
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ListenerThatHidesItsOwnButtonIsSafe) {
    std::vector<std::string> order;
    play->onClick.removeAllListeners();
    play->onClick.addListener([&] {
        order.push_back("hide");
        play->object().setActive(false);
    });
    play->onClick.addListener([&] { order.push_back("second"); });
    tap({150, 150});
    EXPECT_EQ(order, (std::vector<std::string>{"hide", "second"})) << "the rest of the click still runs";
    play->object().setActive(true);
    EXPECT_EQ(play->currentState(), SelectionState::Normal);
    play->object().setActive(false);
    tap({150, 150});
    EXPECT_EQ(order.size(), 2u) << "hidden, it takes no more presses";
}

TEST_F(ButtonTest, ListenerThatDestroysItsOwnButtonIsSafe) {
    int after = 0;
    play->onClick.removeAllListeners();
    play->onClick.addListener([&] { world.destroyImmediate(&play->object()); });
    play->onClick.addListener([&] { ++after; });
    tap({150, 150});
    EXPECT_EQ(after, 1);
    EXPECT_EQ(ui.selected(), nullptr) << "a destroyed control is no longer selected";
    EXPECT_EQ(world.find("Canvas/Panel/Play"), nullptr);
}

TEST_F(ButtonTest, ListenersAddedOrRemovedDuringAClickCountFromTheNext) {
    int late = 0;
    int first = play->onClick.addListener([&] { play->onClick.addListener([&] { ++late; }); });
    ui.clickButton(*play);
    EXPECT_EQ(late, 0);
    play->onClick.removeListener(first);
    ui.clickButton(*play);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(play->onClick.listenerCount(), 2);
}

// A component with operations for content to wire: each run is noted in `order`.
class Switchboard : public Component {
public:
    std::vector<std::string>* order = nullptr;
    Object* destroyOnSkip = nullptr;
    void Skip() {
        order->push_back("Skip");
        if (destroyOnSkip) world().destroyImmediate(destroyOnSkip);
    }
    void Pick(int n) { order->push_back("Pick " + std::to_string(n)); }
    void reflect(Reflector& r) override {
        r.operation("Skip", this, &Switchboard::Skip);
        r.operation("Pick", this, &Switchboard::Pick);
    }
};

TEST_F(ButtonTest, WiredOperationsRunOnTheirTargetBeforeListeners) {
    std::vector<std::string> order;
    auto* board = world.createObject("Board")->addComponent<Switchboard>();
    board->order = &order;
    world.types().add<Switchboard>("Switchboard");
    play->onClickCalls = {
        {board, "Skip", nullptr}, {board, "Pick", 2}, {board, "Click", nullptr}, {board, "Pick", "two"}};
    play->onClick.addListener([&] { order.push_back("listener"); });
    EXPECT_EQ(operationNames(*board), (std::vector<std::string>{"Skip", "Pick"}));

    ui.clickButton(*play);
    EXPECT_EQ(order, (std::vector<std::string>{"Skip", "Pick 2", "listener"}));
    EXPECT_TRUE(logged(world, LogLevel::Error,
                       "Canvas/Panel/Play (Button): call \"Switchboard.Click\" cannot run: Switchboard declares no "
                       "operation \"Click\""));
    EXPECT_TRUE(logged(world, LogLevel::Error,
                       "call \"Switchboard.Pick(two)\" cannot run: Switchboard.Pick expected a whole number"));
    EXPECT_EQ(play->onClickCalls[1].text(), "Switchboard.Pick(2)");

    // Which button runs a call is known from its wiring; a name alone matches any argument.
    order.clear();
    EXPECT_TRUE(ui.clickButtonWiredTo("Switchboard.Pick"));
    EXPECT_TRUE(ui.clickButtonWiredTo("Switchboard.Pick(2)"));
    std::string why;
    EXPECT_FALSE(ui.clickButtonWiredTo("Switchboard.Pick(3)", &why));
    EXPECT_EQ(why, "no shown button wires Switchboard.Pick(3)");

    // An operation that destroys the button ends the click.
    order.clear();
    board->destroyOnSkip = &play->object();
    ui.clickButton("Canvas/Panel/Play");
    EXPECT_EQ(order, (std::vector<std::string>{"Skip"})) << "a destroyed button makes no more calls";
}

TEST_F(ButtonTest, ACallWhoseTargetIsGoneIsReported) {
    std::vector<std::string> order;
    auto* board = world.createObject("Board")->addComponent<Switchboard>();
    board->order = &order;
    play->onClickCalls = {{board, "Skip", nullptr}};
    world.destroyImmediate(&board->object());
    ui.clickButton(*play);
    EXPECT_EQ(clicks, 1) << "the listeners still run";
    EXPECT_TRUE(logged(world, LogLevel::Error, "call \"(gone).Skip\" cannot run: its target is gone"));
}

TEST_F(ButtonTest, ContentWiresACallByTargetReferenceAndOperation) {
    registerUITypes(world.types());
    world.types().add<Switchboard>("Switchboard");
    struct Case {
        const char* call;
        const char* error;  // empty: loads
    };
    const Case cases[] = {
        {R"({"target": {"object": "Board", "component": "Switchboard"}, "operation": "Pick", "argument": 4})", ""},
        {R"({"target": {"object": "Board", "component": "Switchboard"}, "operation": "Jump"})",
         "onClickCalls[0].operation: Switchboard declares no operation \"Jump\" (it declares Skip, Pick)"},
        {R"("Switchboard.Skip")", "onClickCalls[0]: a call names its target and operation"},
        {R"({"target": {"object": "Nowhere", "component": "Switchboard"}, "operation": "Skip"})", "dangling reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ContentErrors errors;
        std::string text = std::string(R"({"objects": [{"name": "Board", "components": [{"$type": "Switchboard"}]},
            {"name": "Go", "components": [{"$type": "Button", "onClickCalls": [)") +
                           c.call + "]}]}]}";
        auto json = parseContent(text, "wiring.json", errors);
        ASSERT_TRUE(json);
        auto roots = buildObjectTree(world, *json, "wiring.json", errors);
        ASSERT_EQ(roots.size(), 2u);
        if (*c.error) {
            EXPECT_TRUE(errors.contains(c.error)) << errors.text();
            continue;
        }
        EXPECT_TRUE(errors.empty()) << errors.text();
        std::vector<std::string> order;
        roots[0]->getComponent<Switchboard>()->order = &order;
        auto* go = roots[1]->getComponent<Button>();
        ASSERT_EQ(go->onClickCalls.size(), 1u);
        EXPECT_EQ(go->onClickCalls[0].target.get(), roots[0]->getComponent<Switchboard>());
        go->click();
        EXPECT_EQ(order, (std::vector<std::string>{"Pick 4"}));
    }
}

TEST_F(ButtonTest, VisualStateAndDrawnTint) {
    auto* image = play->object().getComponent<UIImage>();
    image->color = {1, 0.5f, 1, 1};
    play->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    play->disabledColor = {1, 1, 1, 0.5f};
    auto drawnColor = [&] {
        for (auto& item : ui.drawList())
            if (item.graphic == image) return item.color;
        return Color::black();
    };
    EXPECT_EQ(play->currentState(), SelectionState::Normal);
    EXPECT_EQ(drawnColor(), (Color{1, 0.5f, 1, 1}));

    input.pointerDown(0, {150, 150});
    frame();
    EXPECT_EQ(play->currentState(), SelectionState::Pressed);
    EXPECT_EQ(drawnColor(), (Color{0.5f, 0.25f, 0.5f, 1}));
    input.pointerMove(0, {900, 900});
    frame();
    EXPECT_EQ(play->currentState(), SelectionState::Pressed) << "pressed while held, wherever the pointer is";
    input.pointerUp(0, {900, 900});
    frame();
    EXPECT_EQ(play->currentState(), SelectionState::Normal);

    play->interactable = false;
    panel->addComponent<CanvasGroup>()->alpha = 0.5f;
    EXPECT_EQ(play->currentState(), SelectionState::Disabled);
    EXPECT_EQ(drawnColor(), (Color{1, 0.5f, 1, 0.25f}));

    Object* frameObject = picture("Frame", play->object().parent(), {0, 0, 10, 10});
    play->targetGraphic = frameObject->getComponent<UIImage>();
    EXPECT_EQ(drawnColor(), (Color{1, 0.5f, 1, 0.5f})) << "a named target graphic takes the tint instead";
}

TEST_F(ButtonTest, SelectedIsTheLastPressedControl) {
    Button* other = button("Other", panel, {500, 100, 200, 100});
    picture("Backdrop", canvasObject, {0, 1000, 100, 100});
    tap({150, 150});
    EXPECT_EQ(ui.selected(), play);
    tap({550, 150});
    EXPECT_EQ(ui.selected(), other);
    tap({50, 1050});
    EXPECT_EQ(ui.selected(), other) << "pressing a picture leaves the selection";
    play->interactable = false;
    tap({150, 150});
    EXPECT_EQ(ui.selected(), other) << "a locked control is not selected";
}

TEST_F(ButtonTest, ToggleFlipsNotifiesAndShowsItsCheckmark) {
    Object* box = picture("Sound", panel, {500, 500, 100, 100});
    auto* mark = picture("Check", box, {10, 10, 80, 80})->getComponent<UIImage>();
    auto* toggle = box->addComponent<Toggle>();
    toggle->checkmark = mark;
    std::vector<bool> values;
    toggle->onValueChanged.addListener([&](bool v) { values.push_back(v); });

    tap({550, 550});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(mark->enabled());
    tap({550, 550});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(mark->enabled());
    toggle->setIsOn(true);
    toggle->setIsOn(false, false);
    EXPECT_FALSE(mark->enabled());
    EXPECT_EQ(values, (std::vector<bool>{false, true})) << "no change, or asked not to: no notice";
    EXPECT_TRUE(ui.clickButton("Canvas/Panel/Sound"));
    EXPECT_TRUE(toggle->isOn());
}

// ---- pictures, labels, the draw list ----

namespace {

// Reads fields with sprites resolved from a table; collects errors with their field paths.
class SpriteTableContext : public ReflectContext {
public:
    std::map<std::string, Sprite*> sprites;
    std::vector<std::string> errors;

    Object* resolveObject(const Json&) override { return nullptr; }
    Component* resolveComponent(const Json&, const std::string&) override { return nullptr; }
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override {
        auto it = ref.is_string() && kind == "Sprite" ? sprites.find(ref.get<std::string>()) : sprites.end();
        if (it == sprites.end()) error("no sprite " + ref.dump());
        return it == sprites.end() ? nullptr : it->second;
    }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    Json encodeAsset(const Trackable* a, const std::string&) override { return static_cast<const Sprite*>(a)->name; }
    std::string componentTypeName(const std::type_info&) override { return {}; }
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

}  // namespace

using UIImageTest = UIFixture;

TEST_F(UIImageTest, FillAmountIsClamped) {
    auto* image = picture("Bar", canvasObject, {0, 0, 10, 10})->getComponent<UIImage>();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {{-0.5f, 0},         {0, 0},   {0.25f, 0.25f}, {1, 1}, {1.5f, 1},
                                             {std::nanf(""), 0}, {inf, 1}, {-inf, 0}};
    for (auto [given, kept] : cases) {
        image->setFillAmount(given);
        EXPECT_EQ(image->fillAmount(), kept) << "given " << given;
    }
}

TEST_F(UIImageTest, ContentFieldsByNameAndBadValuesReported) {
    Sprite star;
    star.name = "Pictures/Star";
    SpriteTableContext ctx;
    ctx.sprites[star.name] = &star;
    UIImage image;
    readFields(image, Json::parse(R"({"sprite": "Pictures/Star", "type": "Filled", "fillMethod": "Vertical",
                               "fillOrigin": 1, "fillAmount": 0.5, "color": "#FF000080", "raycastTarget": false})"),
               ctx);
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(image.sprite.get(), &star);
    EXPECT_EQ(image.type, ImageType::Filled);
    EXPECT_EQ(image.fillMethod, FillMethod::Vertical);
    EXPECT_EQ(image.fillOrigin, 1);
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.5f);
    EXPECT_FALSE(image.raycastTarget);
    EXPECT_EQ(writeFields(image, ctx)["sprite"], "Pictures/Star") << "written back as the plain asset name";

    readFields(image, Json::parse(R"({"fillMethod": "Horizontal", "fillOrigin": 3, "fillAmount": 1.5})"), ctx);
    ASSERT_EQ(ctx.errors.size(), 2u);
    EXPECT_NE(ctx.errors[0].find("fillAmount: must lie in 0..1"), std::string::npos) << ctx.errors[0];
    EXPECT_NE(ctx.errors[1].find("fillOrigin: must lie in 0..1 for Horizontal, got 3"), std::string::npos)
        << ctx.errors[1];
    EXPECT_EQ(image.fillAmount(), 1.0f);
    EXPECT_EQ(image.fillOrigin, 0);
}

TEST_F(UIImageTest, RegisteredUnderContentNames) {
    TypeRegistry types;
    registerUITypes(types);
    EXPECT_NE(dynamic_cast<UIImage*>(types.create("Image").get()), nullptr);
    EXPECT_NE(dynamic_cast<Text*>(types.create("Text").get()), nullptr);
    EXPECT_NE(dynamic_cast<Button*>(types.create("Button").get()), nullptr);
    for (const char* name : {"RectTransform", "Canvas", "CanvasScaler", "CanvasGroup", "Toggle"})
        EXPECT_TRUE(types.has(name)) << name;
}

TEST_F(UIImageTest, NativeSizeAndPreservedAspect) {
    Texture texture;
    texture.width = 64;
    texture.height = 32;
    Sprite wide;
    wide.name = "Pictures/Wide";
    wide.texture = &texture;
    Object* o = picture("Icon", canvasObject, {100, 100, 200, 200});
    auto* image = o->getComponent<UIImage>();
    auto* rt = o->getComponent<RectTransform>();

    EXPECT_FALSE(image->setNativeSize()) << "no sprite";
    EXPECT_EQ(rt->sizeDelta, (Vec2{200, 200}));
    Sprite blank;
    image->sprite = &blank;
    EXPECT_FALSE(image->setNativeSize()) << "a sprite of unknown size";
    EXPECT_EQ(rt->sizeDelta, (Vec2{200, 200}));

    image->sprite = &wide;
    image->preserveAspect = true;
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {200, 200};
    EXPECT_TRUE(near(image->drawnRect(), {100, 150, 200, 100})) << "letterboxed about the pivot";
    rt->pivot = {0, 1};
    rt->anchoredPosition = {100, 300};
    EXPECT_TRUE(near(image->drawnRect(), {100, 200, 200, 100})) << "kept at the top for a top pivot";

    rt->anchorMax = {1, 1};
    EXPECT_TRUE(image->setNativeSize());
    EXPECT_EQ(rt->sizeDelta, (Vec2{64, 32}));
    EXPECT_EQ(rt->anchorMax, rt->anchorMin);

    auto items = ui.drawList();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].picture, "Pictures/Wide");
    EXPECT_EQ(items[0].sprite, &wide);
}

namespace {

// Draws a label from its update while `draw` is set, as debug overlays do.
class LabelDrawer : public Component {
public:
    bool draw = true;
    void update() override {
        if (draw) world().system<UISystem>().drawLabel({10, 20, 300, 40}, "Level 3", {24, Color::black()});
    }
};

}  // namespace

TEST_F(UIImageTest, DrawListIsBottomToTopAndLabelsLastForOneFrame) {
    Object* overlay = world.createObject("Overlay");
    overlay->addComponent<RectTransform>();
    overlay->addComponent<Canvas>()->sortingOrder = 1;
    picture("Top", overlay, {0, 0, 10, 10});
    auto* bar = picture("Bar", canvasObject, {0, 0, 10, 10})->getComponent<UIImage>();
    bar->type = ImageType::Filled;
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillOrigin = 1;
    bar->setFillAmount(0.3f);
    auto* caption = element("Caption", canvasObject, {0, 0, 10, 10})->addComponent<Text>();
    caption->text = "Tap to start";
    caption->alignment = TextAnchor::LowerRight;
    caption->bold = true;
    picture("Hidden", canvasObject, {0, 0, 10, 10})->setActive(false);
    auto* drawer = world.createObject("Debug")->addComponent<LabelDrawer>();
    frame();

    auto items = ui.drawList();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].graphic, bar);
    EXPECT_EQ(items[0].type, ImageType::Filled);
    EXPECT_EQ(items[0].fillMethod, FillMethod::Horizontal);
    EXPECT_EQ(items[0].fillOrigin, 1);
    EXPECT_FLOAT_EQ(items[0].fillAmount, 0.3f);
    EXPECT_EQ(items[1].kind, UIDrawKind::Text);
    EXPECT_EQ(items[1].text, "Tap to start");
    EXPECT_EQ(items[1].alignment, TextAnchor::LowerRight);
    EXPECT_TRUE(items[1].bold);
    EXPECT_EQ(items[2].graphic->object().name, "Top") << "the canvas of higher order comes later";
    EXPECT_EQ(items[2].sortingOrder, 1);
    EXPECT_EQ(items[3].kind, UIDrawKind::Label);
    EXPECT_EQ(items[3].text, "Level 3");
    EXPECT_EQ(items[3].rect, (Rect{10, 20, 300, 40}));
    EXPECT_EQ(items[3].fontSize, 24);
    EXPECT_EQ(items[3].color, Color::black());

    frame();
    EXPECT_EQ(ui.labels().size(), 1u) << "drawn again this frame";
    drawer->draw = false;
    frame();
    EXPECT_TRUE(ui.labels().empty()) << "a label lasts one frame";
}
