// The UI toolkit's controls: buttons and toggles with their listeners, wired calls and states, and
// pictures, labels and the UI draw list.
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

// ---- buttons and toggles ----

class ButtonTest : public UIFixture {
protected:
    // The fixture's own SetUp runs first, because the panel is then parented to its canvasObject.
    // The panel starts at the origin and spans the 1080 by 1920 canvas, so positions inside it
    // equal screen positions in these tests.
    void SetUp() override {
        UIFixture::SetUp();
        panel = element("Panel", canvasObject, {0, 0, 1080, 1920});
        // Play covers x 100 to 300 and y 100 to 200, so the tap at (150, 150) used throughout
        // lands inside it. Passing &clicks gives the button a listener that counts, which is why
        // several tests below clear the listeners before adding their own.
        play = button("Play", panel, {100, 100, 200, 100}, &clicks);
    }
    Object* panel = nullptr;
    Button* play = nullptr;
    int clicks = 0;
};

// The same lock is tried twice, first by the button's own flag and then by a group on its parent.
// The count has to stay at 1 through both, whether the press comes from a pointer or from
// clickButton.
TEST_F(ButtonTest, ClickRunsListenersOnlyWhenInteractable) {
    tap({150, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui.selected(), play);

    play->interactable = false;
    tap({150, 150});
    EXPECT_EQ(clicks, 1);
    std::string why;
    // clickButton reports a refusal in two ways: it returns false and writes the reason, led by
    // the full path, into the string it was handed.
    EXPECT_FALSE(ui.clickButton(*play, &why));
    EXPECT_EQ(why, "Canvas/Panel/Play is not interactable");

    // The button's own flag is set back first, so the Disabled state checked below can come only
    // from the group on the panel.
    play->interactable = true;
    panel->addComponent<CanvasGroup>()->interactable = false;
    tap({150, 150});
    EXPECT_EQ(clicks, 1) << "a locked group above locks the button";
    EXPECT_EQ(play->currentState(), SelectionState::Disabled);
}

struct RefusalCase {
    const char* name;
    // Applied to a freshly built button, this puts in place the one obstacle that the case is
    // about.
    std::function<void(Button&)> setup;
    // Compared whole rather than searched for, so a change of wording in the messages has to be
    // matched here.
    std::string reason;
};

TEST_F(ButtonTest, ClickButtonRefusesWithTheReason) {
    // Where the obstacle sits on another object, the reason names that object as well as the
    // button. The last case detaches Play from its parent, so its path shrinks from
    // "Canvas/Panel/Play" to "Play".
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
    // The panel from SetUp goes away so that the one built in each round is the only Panel under
    // the canvas. Play goes with it, so neither member pointer may be used in the rest of this
    // test.
    world.destroyImmediate(panel);
    for (const auto& c : cases) {
        Object* fresh = element("Panel", canvasObject, {0, 0, 1080, 1920});
        Button* b = button("Play", fresh, {100, 100, 200, 100}, &clicks);
        c.setup(*b);
        std::string why;
        EXPECT_FALSE(ui.clickButton(*b, &why)) << c.name;
        EXPECT_EQ(why, c.reason) << c.name;
        // The button is destroyed on its own before its panel, because the "off any canvas" case
        // has moved it out and destroying the panel would then leave it in the world.
        world.destroyImmediate(&b->object());
        world.destroyImmediate(fresh);
        // The canvas belongs to the fixture and outlives the round. Without this, the "canvas
        // disabled" case would leave it off and the next case would be refused for the wrong
        // reason.
        canvas->setEnabled(true);
    }
    EXPECT_EQ(clicks, 0);
}

// A path works with or without a leading slash. Failures come at different stages: nothing lies at
// the path, the object there has no control, or the control is found but refuses the click.
TEST_F(ButtonTest, ClickButtonByPath) {
    std::string why;
    EXPECT_TRUE(ui.clickButton("Canvas/Panel/Play", &why)) << why;
    EXPECT_TRUE(ui.clickButton("/Canvas/Panel/Play", &why)) << why;
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(ui.clickButton("Canvas/Panel/Ply", &why));
    EXPECT_EQ(why, "no object at \"Canvas/Panel/Ply\"");
    EXPECT_FALSE(ui.clickButton("Canvas/Panel", &why));
    EXPECT_EQ(why, "Canvas/Panel has no button or toggle");
    // Hiding does not remove an object from path lookup, so the caller learns that the button is
    // hidden rather than that it is missing.
    play->object().setActive(false);
    EXPECT_FALSE(ui.clickButton("Canvas/Panel/Play", &why)) << "hidden objects are found, then refused";
    EXPECT_EQ(why, "Canvas/Panel/Play is hidden");
    EXPECT_EQ(clicks, 2);
}

// Both listeners belong to one click, and the first hides the button halfway through. The order
// vector shows that the dispatch goes on to the second all the same.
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
    // Shown again, the button must come back as Normal. A press cut short by hiding may not leave
    // it looking pressed.
    play->object().setActive(true);
    EXPECT_EQ(play->currentState(), SelectionState::Normal);
    play->object().setActive(false);
    tap({150, 150});
    EXPECT_EQ(order.size(), 2u) << "hidden, it takes no more presses";
}

// The first listener destroys the object that owns the event being dispatched. The second still
// has to run, so the dispatch cannot depend on the button's storage once it has begun. That second
// listener touches only a local, because play no longer points to a live button by then.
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

// The first click runs the counting listener and the one that adds another, but not the newcomer,
// so late stays 0. The adder is then removed, and the second click runs the counter and the
// newcomer. That gives late 1, clicks 2 and two listeners left.
TEST_F(ButtonTest, ListenersAddedOrRemovedDuringAClickCountFromTheNext) {
    int late = 0;
    // addListener returns an id, which is what removeListener needs later to take out this one
    // listener and no other.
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
    // Borrowed from the test, which must set it before an operation runs, since Skip and Pick use
    // it without checking for null.
    std::vector<std::string>* order = nullptr;
    // Optional: while it is null, Skip only notes its run.
    Object* destroyOnSkip = nullptr;
    void Skip() {
        // The note is written before the destruction, so the run is on record whatever the
        // destruction takes with it.
        order->push_back("Skip");
        if (destroyOnSkip) world().destroyImmediate(destroyOnSkip);
    }
    void Pick(int n) { order->push_back("Pick " + std::to_string(n)); }
    // Content calls are matched against the names declared here, not against the C++ methods. The
    // order of declaration also shows outside, in the list from operationNames and in the "it
    // declares Skip, Pick" error.
    void reflect(Reflector& r) override {
        r.operation("Skip", this, &Switchboard::Skip);
        r.operation("Pick", this, &Switchboard::Pick);
    }
};

TEST_F(ButtonTest, WiredOperationsRunOnTheirTargetBeforeListeners) {
    std::vector<std::string> order;
    auto* board = world.createObject("Board")->addComponent<Switchboard>();
    board->order = &order;
    // Registering the type gives it the name that call texts and log messages use, as in
    // "Switchboard.Pick(2)".
    world.types().add<Switchboard>("Switchboard");
    // Two of the four calls can run. The third names an operation that Switchboard does not
    // declare, and the fourth hands text to an operation that takes an int.
    play->onClickCalls = {
        {board, "Skip", nullptr}, {board, "Pick", 2}, {board, "Click", nullptr}, {board, "Pick", "two"}};
    play->onClick.addListener([&] { order.push_back("listener"); });
    EXPECT_EQ(operationNames(*board), (std::vector<std::string>{"Skip", "Pick"}));

    ui.clickButton(*play);
    // Each call that cannot run is skipped and logged by itself. It stops neither the calls after
    // it nor the listeners, which come once all the wired calls have been tried.
    EXPECT_EQ(order, (std::vector<std::string>{"Skip", "Pick 2", "listener"}));
    EXPECT_TRUE(logged(world, LogLevel::Error,
                       "Canvas/Panel/Play (Button): call \"Switchboard.Click\" cannot run: Switchboard declares no "
                       "operation \"Click\""));
    EXPECT_TRUE(logged(world, LogLevel::Error,
                       "call \"Switchboard.Pick(two)\" cannot run: Switchboard.Pick expected a whole number"));
    EXPECT_EQ(play->onClickCalls[1].text(), "Switchboard.Pick(2)");

    // Which button runs a call is known from its wiring; a name alone matches any argument.
    order.clear();
    // Play is wired with Pick and the argument 2, so both the bare name and "Switchboard.Pick(2)"
    // find it, while "Switchboard.Pick(3)" finds no button. A match performs a real click, which
    // is why order is cleared again before the next part.
    EXPECT_TRUE(ui.clickButtonWiredTo("Switchboard.Pick"));
    EXPECT_TRUE(ui.clickButtonWiredTo("Switchboard.Pick(2)"));
    std::string why;
    EXPECT_FALSE(ui.clickButtonWiredTo("Switchboard.Pick(3)", &why));
    EXPECT_EQ(why, "no shown button wires Switchboard.Pick(3)");

    // An operation that destroys the button ends the click.
    order.clear();
    // Skip now destroys the button in the middle of its wired calls. "Pick 2" and the listener are
    // both dropped, unlike the case of a listener that destroys its button, where the remaining
    // listeners still run.
    board->destroyOnSkip = &play->object();
    ui.clickButton("Canvas/Panel/Play");
    EXPECT_EQ(order, (std::vector<std::string>{"Skip"})) << "a destroyed button makes no more calls";
}

// The board is destroyed after wiring and before the click. The call keeps its operation name but
// has lost its target's type, so the log shows "(gone).Skip".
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

// Only the first case is well formed. The others fail on an undeclared operation, on a call given
// as a bare string instead of an object, and on a target that does not exist.
TEST_F(ButtonTest, ContentWiresACallByTargetReferenceAndOperation) {
    registerUITypes(world.types());
    world.types().add<Switchboard>("Switchboard");
    struct Case {
        const char* call;
        // Searched for within the collected error text, so a distinctive part of the message is
        // enough.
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
        // The text declares two root objects, Board and then Go, and the case's call becomes the
        // single entry in the button's onClickCalls array. Hence roots[0] is the board, roots[1]
        // is the button's object, and errors speak of "onClickCalls[0]".
        std::string text = std::string(R"({"objects": [{"name": "Board", "components": [{"$type": "Switchboard"}]},
            {"name": "Go", "components": [{"$type": "Button", "onClickCalls": [)") +
                           c.call + "]}]}]}";
        auto json = parseContent(text, "wiring.json", errors);
        ASSERT_TRUE(json);
        auto roots = buildObjectTree(world, *json, "wiring.json", errors);
        // Both roots are expected even when the call is bad: a wiring error is collected and does
        // not stop the tree from being built.
        ASSERT_EQ(roots.size(), 2u);
        if (*c.error) {
            EXPECT_TRUE(errors.contains(c.error)) << errors.text();
            continue;
        }
        EXPECT_TRUE(errors.empty()) << errors.text();
        std::vector<std::string> order;
        // The loaded board has no vector to write to until the test supplies one, and this must
        // happen before the click, as Pick writes through the pointer.
        roots[0]->getComponent<Switchboard>()->order = &order;
        auto* go = roots[1]->getComponent<Button>();
        ASSERT_EQ(go->onClickCalls.size(), 1u);
        EXPECT_EQ(go->onClickCalls[0].target.get(), roots[0]->getComponent<Switchboard>());
        go->click();
        EXPECT_EQ(order, (std::vector<std::string>{"Pick 4"}));
    }
}

// The channels used are halves and quarters, which floats hold exactly, so the products can be
// compared with plain equality.
TEST_F(ButtonTest, VisualStateAndDrawnTint) {
    auto* image = play->object().getComponent<UIImage>();
    image->color = {1, 0.5f, 1, 1};
    play->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    play->disabledColor = {1, 1, 1, 0.5f};
    // Looks up the colour that would really be drawn for the picture, with tint and group alpha
    // applied, while image->color itself keeps its own value. Black is returned when the picture
    // is not in the list, a colour that no check here expects.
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
    // The state colour multiplies the picture's own, channel by channel: (1, 0.5, 1, 1) times
    // (0.5, 0.5, 0.5, 1) gives (0.5, 0.25, 0.5, 1).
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
    // Three alphas multiply: 1 from the picture, 0.5 from disabledColor and 0.5 from the group on
    // the panel, giving 0.25.
    EXPECT_EQ(drawnColor(), (Color{1, 0.5f, 1, 0.25f}));

    Object* frameObject = picture("Frame", play->object().parent(), {0, 0, 10, 10});
    // Until now the button tinted the picture on its own object. Naming another graphic takes the
    // disabled tint off that picture, but the group's alpha still applies to it, so it is drawn at
    // 0.5 rather than 0.25.
    play->targetGraphic = frameObject->getComponent<UIImage>();
    EXPECT_EQ(drawnColor(), (Color{1, 0.5f, 1, 0.5f})) << "a named target graphic takes the tint instead";
}

// Selection moves only when a press reaches an interactable control. A press on a plain picture or
// on a locked button leaves the earlier choice in place and does not clear it.
TEST_F(ButtonTest, SelectedIsTheLastPressedControl) {
    Button* other = button("Other", panel, {500, 100, 200, 100});
    picture("Backdrop", canvasObject, {0, 1000, 100, 100});
    tap({150, 150});
    EXPECT_EQ(ui.selected(), play);
    tap({550, 150});
    EXPECT_EQ(ui.selected(), other);
    // Backdrop spans x 0 to 100 and y 1000 to 1100, so this press lands on a picture with no
    // control on it.
    tap({50, 1050});
    EXPECT_EQ(ui.selected(), other) << "pressing a picture leaves the selection";
    play->interactable = false;
    tap({150, 150});
    EXPECT_EQ(ui.selected(), other) << "a locked control is not selected";
}

TEST_F(ButtonTest, ToggleFlipsNotifiesAndShowsItsCheckmark) {
    Object* box = picture("Sound", panel, {500, 500, 100, 100});
    // The mark lies inside the box, at 510 to 590 on both axes, so the first tap at (550, 550)
    // lands on the mark itself and has to reach the toggle on its parent. The second tap finds the
    // mark disabled and lands on the box.
    auto* mark = picture("Check", box, {10, 10, 80, 80})->getComponent<UIImage>();
    auto* toggle = box->addComponent<Toggle>();
    toggle->checkmark = mark;
    std::vector<bool> values;
    toggle->onValueChanged.addListener([&](bool v) { values.push_back(v); });

    // The toggle starts on, so the first tap turns it off.
    tap({550, 550});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(mark->enabled());
    tap({550, 550});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(mark->enabled());
    // Setting the value it already has sends no notice. The next call does change the value and
    // hides the mark, but its second argument keeps the listeners from being told.
    toggle->setIsOn(true);
    toggle->setIsOn(false, false);
    EXPECT_FALSE(mark->enabled());
    EXPECT_EQ(values, (std::vector<bool>{false, true})) << "no change, or asked not to: no notice";
    // clickButton takes toggles as well as buttons and flips this one back on.
    EXPECT_TRUE(ui.clickButton("Canvas/Panel/Sound"));
    EXPECT_TRUE(toggle->isOn());
}

// ---- pictures, labels, the draw list ----

namespace {

// Reads fields with sprites resolved from a table; collects errors with their field paths.
class SpriteTableContext : public ReflectContext {
public:
    // Borrowed pointers: each sprite must outlive the context's use of it.
    std::map<std::string, Sprite*> sprites;
    std::vector<std::string> errors;

    // Object and component references resolve to nothing and report no error, so this context
    // suits only types whose fields refer to sprites.
    Object* resolveObject(const Json&) override { return nullptr; }
    Component* resolveComponent(const Json&, const std::string&) override { return nullptr; }
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override {
        // The text is read from the reference only after it is known to be a string, since get
        // would throw on another JSON type. A reference that is not a string, or not of kind
        // "Sprite", ends up at the same error as an unknown name.
        auto it = ref.is_string() && kind == "Sprite" ? sprites.find(ref.get<std::string>()) : sprites.end();
        if (it == sprites.end()) error("no sprite " + ref.dump());
        return it == sprites.end() ? nullptr : it->second;
    }
    Json encodeObject(const Object*) override { return nullptr; }
    Json encodeComponent(const Component*) override { return nullptr; }
    // The cast holds because sprites are the only assets this context hands out. The pointer is
    // used at once, so it must not be null.
    Json encodeAsset(const Trackable* a, const std::string&) override { return static_cast<const Sprite*>(a)->name; }
    std::string componentTypeName(const std::type_info&) override { return {}; }
    // Puts the path of the field being read in front of the reason, which lets the tests look for
    // text such as "fillAmount: must lie in 0..1".
    void error(const std::string& reason) override { errors.push_back(fieldPathText() + ": " + reason); }
};

}  // namespace

using UIImageTest = UIFixture;

TEST_F(UIImageTest, FillAmountIsClamped) {
    auto* image = picture("Bar", canvasObject, {0, 0, 10, 10})->getComponent<UIImage>();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own case because it compares false with every number, so a clamp made only of
    // comparisons could let it through. It has to become 0, while the infinities go to the nearer
    // end.
    const std::pair<float, float> cases[] = {{-0.5f, 0},         {0, 0},   {0.25f, 0.25f}, {1, 1}, {1.5f, 1},
                                             {std::nanf(""), 0}, {inf, 1}, {-inf, 0}};
    for (auto [given, kept] : cases) {
        image->setFillAmount(given);
        EXPECT_EQ(image->fillAmount(), kept) << "given " << given;
    }
}

// The image stands alone, with no object or world behind it, so reading and writing fields must
// work without either.
TEST_F(UIImageTest, ContentFieldsByNameAndBadValuesReported) {
    Sprite star;
    star.name = "Pictures/Star";
    SpriteTableContext ctx;
    ctx.sprites[star.name] = &star;
    UIImage image;
    readFields(image, Json::parse(R"({"sprite": "Pictures/Star", "type": "Filled", "fillMethod": "Vertical",
                               "fillOrigin": 1, "fillAmount": 0.5, "color": "#FF000080", "raycastTarget": false})"),
               ctx);
    // The message after the check is evaluated only on failure, when the list has at least one
    // entry, so front() is never called on an empty list.
    EXPECT_TRUE(ctx.errors.empty()) << ctx.errors.front();
    EXPECT_EQ(image.sprite.get(), &star);
    EXPECT_EQ(image.type, ImageType::Filled);
    EXPECT_EQ(image.fillMethod, FillMethod::Vertical);
    EXPECT_EQ(image.fillOrigin, 1);
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.5f);
    EXPECT_FALSE(image.raycastTarget);
    EXPECT_EQ(writeFields(image, ctx)["sprite"], "Pictures/Star") << "written back as the plain asset name";

    // The second read reuses the same image and makes two mistakes. Both are reported, and both
    // fields still end up usable: fillAmount is clamped from 1.5 to 1, and fillOrigin goes from 3
    // to 0, since Horizontal allows only 0 and 1.
    readFields(image, Json::parse(R"({"fillMethod": "Horizontal", "fillOrigin": 3, "fillAmount": 1.5})"), ctx);
    // An ASSERT rather than an EXPECT, because the next checks index both entries.
    ASSERT_EQ(ctx.errors.size(), 2u);
    EXPECT_NE(ctx.errors[0].find("fillAmount: must lie in 0..1"), std::string::npos) << ctx.errors[0];
    EXPECT_NE(ctx.errors[1].find("fillOrigin: must lie in 0..1 for Horizontal, got 3"), std::string::npos)
        << ctx.errors[1];
    EXPECT_EQ(image.fillAmount(), 1.0f);
    EXPECT_EQ(image.fillOrigin, 0);
}

// The names content uses need not match the C++ classes: UIImage is created from "Image". The
// casts prove that the right type is built, while for the remaining names only their presence is
// checked.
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
    // At 64 by 32 the picture is twice as wide as it is high, which the aspect checks below rely
    // on.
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
    // This sprite has no texture, so there is no size to take. setNativeSize returns false and
    // leaves sizeDelta as it was, just as it does with no sprite at all.
    Sprite blank;
    image->sprite = &blank;
    EXPECT_FALSE(image->setNativeSize()) << "a sprite of unknown size";
    EXPECT_EQ(rt->sizeDelta, (Vec2{200, 200}));

    image->sprite = &wide;
    image->preserveAspect = true;
    // The rectangle stays at 100 to 300 on both axes. A 2:1 picture fills its width of 200 and
    // needs a height of 100. The spare 100 is shared out by the pivot, so 0.5 leaves 50 below and
    // the picture starts at y 150.
    rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {200, 200};
    EXPECT_TRUE(near(image->drawnRect(), {100, 150, 200, 100})) << "letterboxed about the pivot";
    // Pivot and position change together so that the rectangle itself does not move. With a pivot
    // y of 1 the whole spare 100 lies below, and the picture starts at y 200.
    rt->pivot = {0, 1};
    rt->anchoredPosition = {100, 300};
    EXPECT_TRUE(near(image->drawnRect(), {100, 200, 200, 100})) << "kept at the top for a top pivot";

    // With the anchors apart, sizeDelta is added to the span between them and is not the size
    // itself. setNativeSize therefore has to bring anchorMax back to anchorMin for 64 by 32 to be
    // the real size.
    rt->anchorMax = {1, 1};
    EXPECT_TRUE(image->setNativeSize());
    EXPECT_EQ(rt->sizeDelta, (Vec2{64, 32}));
    EXPECT_EQ(rt->anchorMax, rt->anchorMin);

    auto items = ui.drawList();
    ASSERT_EQ(items.size(), 1u);
    // A draw item carries the sprite's name as well as its pointer, so the list can be checked or
    // logged by name.
    EXPECT_EQ(items[0].picture, "Pictures/Wide");
    EXPECT_EQ(items[0].sprite, &wide);
}

namespace {

// Draws a label from its update while `draw` is set, as debug overlays do.
class LabelDrawer : public Component {
public:
    // Turned off by the test to see whether the label goes away by itself.
    bool draw = true;
    void update() override {
        // The label is asked for anew in each update, since nothing keeps it beyond the frame.
        if (draw) world().system<UISystem>().drawLabel({10, 20, 300, 40}, "Level 3", {24, Color::black()});
    }
};

}  // namespace

// The overlay is built before the canvas's own pictures, yet "Top" must be listed after them, so
// the order follows sortingOrder and not the time of creation.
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
    // Five things are set up but four are listed: the bar, the caption, "Top" and the label. The
    // picture that was set inactive is left out.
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
    // The label comes after even the canvas with the higher order, so it is drawn over everything
    // else.
    EXPECT_EQ(items[3].kind, UIDrawKind::Label);
    EXPECT_EQ(items[3].text, "Level 3");
    EXPECT_EQ(items[3].rect, (Rect{10, 20, 300, 40}));
    EXPECT_EQ(items[3].fontSize, 24);
    EXPECT_EQ(items[3].color, Color::black());

    // The count stays at 1 and does not grow to 2: the previous frame's label is dropped before
    // the drawer asks for it again.
    frame();
    EXPECT_EQ(ui.labels().size(), 1u) << "drawn again this frame";
    drawer->draw = false;
    frame();
    EXPECT_TRUE(ui.labels().empty()) << "a label lasts one frame";
}
