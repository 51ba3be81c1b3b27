// The UI toolkit: rectangles anchored inside their parents on screen-space canvases, pictures with
// fills, labels, buttons and toggles, canvas groups, and the UI system that routes pointer presses
// to the element on top and lists what a front end draws. Headless: every element carries all it
// needs to be drawn, and nothing here knows about a window.
//
// Screen coordinates are pixels from the bottom-left corner of the screen, x right, y up.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Operations.h"
#include "engine/Reflect.h"
#include "engine/Signal.h"
#include "engine/World.h"

namespace engine {

class Sprite;
class Canvas;
class Graphic;
class Selectable;

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class SelectionState { Normal, Pressed, Disabled };

template <>
struct EnumNames<ScaleMode> {
    static const std::vector<std::pair<ScaleMode, const char*>>& list();
};
template <>
struct EnumNames<ImageType> {
    static const std::vector<std::pair<ImageType, const char*>>& list();
};
template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::pair<FillMethod, const char*>>& list();
};
template <>
struct EnumNames<TextAnchor> {
    static const std::vector<std::pair<TextAnchor, const char*>>& list();
};

struct PointerEventData {
    int pointerId = 0;  // Input::kMouse or a finger id
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta;       // moved since the previous event of this pointer
    Ref<Object> hit;  // the top-most raycast target under the pointer now, if any
};

// Interfaces a component implements to receive pointer events. The element hit is asked first,
// then its parents; the nearest object with an enabled component implementing the interface gets
// the event, delivered to each such component on it.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData&) = 0;
};

// Receives the up of a press that started on it, wherever the pointer is by then.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData&) = 0;
};

// A press whose up lands on the same handler as its down.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData&) = 0;
};

// A press that moved at least UISystem::dragThreshold pixels from where it went down.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) = 0;
    virtual void onEndDrag(const PointerEventData&) {}
};

// UI events are signals: listeners with an owner end with it (see engine/Signal.h).
template <class... Args>
using UIEvent = Signal<Args...>;

// Where an element sits inside its parent's rectangle. The anchors are fractions of the parent
// (equal anchors: a fixed-size element; apart: it stretches), sizeDelta is added to the anchored
// span, and anchoredPosition moves the pivot from its anchored place. The object's local scale
// (x, y) scales the element and its children about the pivot; rotation is not taken into account.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // On screen, in pixels. The parent is the nearest ancestor with a RectTransform or a canvas;
    // a root canvas covers the whole screen; an element under neither is placed on the screen.
    Rect rect() const;
    bool contains(Vec2 screenPoint) const;
    // Anchors together at a point (given in fractions of the parent) with this size.
    void setAnchoredSize(Vec2 anchor, Vec2 size);
    // Anchors at the parent's corners: covers the parent, less the insets.
    void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    void reflect(Reflector& r) override;
};

// The root of a UI tree, drawn over the 3D view. Root canvases are drawn by sortingOrder (equal
// orders in hierarchy order); later ones lie on top. A canvas inside another is part of it.
class Canvas : public Component {
public:
    int sortingOrder = 0;

    // No canvas above this one.
    bool isRootCanvas() const;
    // The canvas units per pixel of a root canvas (its CanvasScaler), 1 otherwise.
    float scaleFactor() const;

    void reflect(Reflector& r) override;
};

// On a root canvas: how many pixels one canvas unit takes. ScaleWithScreenSize lays the canvas out
// at the reference resolution and scales it to the screen, following the width (match 0), the
// height (match 1), or a blend in between.
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.0f;

    float scaleFor(Vec2 screenSize) const;
    void reflect(Reflector& r) override;
};

// Fades, locks or lets clicks through a whole branch of the UI. Groups multiply their alphas; any
// group above that is not interactable makes controls below it not interactable; any group that
// does not block raycasts lets presses through its branch's graphics.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    void reflect(Reflector& r) override;
};

// Something drawn in a rectangle: the base of pictures and labels. A raycast target catches presses
// (even when fully transparent, which is how an invisible drag surface works).
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    // The root canvas this graphic is drawn on; null when it is on none.
    Canvas* canvas() const;
    // The alpha of the canvas groups above, multiplied.
    float groupAlpha() const;

    void reflect(Reflector& r) override;
};

// A picture (registered as "Image"; engine::Image is a block of pixels), optionally drawn only in part: Filled shows
// fillAmount of it, growing from fillOrigin. Origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0
// bottom, 1 right, 2 top, 3 left, sweeping clockwise unless told otherwise.
class UIImage : public Graphic {
public:
    Ref<Sprite> sprite;  // content names it by asset name: "Pictures/Star"
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fill; }
    // Clamped to 0..1; not a number counts as 0.
    void setFillAmount(float amount);
    static int fillOriginCount(FillMethod method);

    // The sprite's name, "" without one.
    std::string pictureName() const;
    // Sizes the element to the sprite's pixels (anchors together); false, leaving the size as it
    // is, when there is no sprite or its size is unknown.
    bool setNativeSize();
    // Where the picture lands on screen: the rect, fitted to the sprite's shape when preserveAspect.
    Rect drawnRect() const;

    void reflect(Reflector& r) override;

private:
    float fill = 1.0f;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    // A ring of `outlineColor` this many canvas units wide round every letter, and a copy in
    // `shadowColor` moved by `shadowOffset` (x right, y up) under it, so words stay readable over
    // a bright scene. Clear colours (the default) draw neither.
    Color outlineColor = Color::clear();
    float outlineWidth = 0;
    Color shadowColor = Color::clear();
    Vec2 shadowOffset{0, 0};

    void reflect(Reflector& r) override;
};

// A control the player presses. Its target graphic (its own graphic unless another is named) is
// drawn tinted by the colour of the current state.
class Selectable : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<Graphic> targetGraphic;

    // Its own flag and every canvas group above it allow it.
    bool isInteractable() const;
    SelectionState currentState() const;
    Color currentColor() const;
    Graphic* graphic() const;
    bool isPressed() const { return !pressedBy.empty(); }

    // What a click does; pointer clicks and UISystem::clickButton call it when interactable.
    virtual void performClick() {}

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onPointerClick(const PointerEventData& e) override;
    void onDisable() override { pressedBy.clear(); }
    void reflect(Reflector& r) override;

private:
    std::set<int> pressedBy;  // pointer ids holding it down
};

class Button : public Selectable {
public:
    UIEvent<> onClick;
    // Operations wired in content: each names its target component and one of its operations.
    std::vector<OperationCall> onClickCalls;

    // Runs the wired operations, then the listeners, whatever the button's state. Hiding the button
    // meanwhile changes nothing; an operation that destroys it ends the click, while a listener
    // that destroys it leaves the other listeners to run.
    void click();
    void performClick() override { click(); }
    void reflect(Reflector& r) override;
};

class Toggle : public Selectable {
public:
    Ref<Graphic> checkmark;  // enabled while the toggle is on
    UIEvent<bool> onValueChanged;
    std::vector<OperationCall> onValueChangedCalls;

    bool isOn() const { return on; }
    // Changes the value; only a change notifies, and only when asked.
    void setIsOn(bool value, bool notify = true);
    void performClick() override { setIsOn(!on); }
    void onEnable() override { showCheckmark(); }
    void reflect(Reflector& r) override;

private:
    void showCheckmark();
    bool on = true;
};

struct LabelStyle {
    float fontSize = 32;  // pixels
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
};

enum class UIDrawKind { Image, Text, Label };

// One thing to draw, bottom to top, with every value already worked out.
struct UIDrawItem {
    UIDrawKind kind = UIDrawKind::Image;
    const Graphic* graphic = nullptr;  // the UIImage or Text; null for labels
    Rect rect;                         // pixels; pictures fitted when they preserve their aspect
    Color color;                       // graphic colour × control tint × canvas-group alpha
    int sortingOrder = 0;              // of the canvas
    // Images
    std::string picture;  // sprite name, "" for a plain rectangle
    const Sprite* sprite = nullptr;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    // Texts and labels
    std::string text;
    float fontSize = 0;  // pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    Color outlineColor = Color::clear();  // the outline and shadow in screen pixels, already scaled
    float outlineWidth = 0;
    Color shadowColor = Color::clear();
    Vec2 shadowOffset{0, 0};
};

struct UILabel {
    Rect rect;
    std::string text;
    LabelStyle style;
};

class UISystem : public WorldSystem {
public:
    explicit UISystem(World& world);

    // The drawn surface in pixels (default 1080×1920). A new size resets the safe area to it.
    bool setScreenSize(int width, int height);
    Vec2 screenSize() const { return screen; }
    Rect screenRect() const { return {0, 0, screen.x, screen.y}; }
    // The part of the screen clear of notches and rounded corners; must lie inside the screen.
    Rect safeArea() const { return safe; }
    bool setSafeArea(const Rect& area);

    // A label for this frame only; the list empties when the next frame begins.
    void drawLabel(const Rect& rect, std::string text, LabelStyle style = {});
    const std::vector<UILabel>& labels() const { return frameLabels; }

    // Everything shown on the canvases, bottom to top, then this frame's labels.
    std::vector<UIDrawItem> drawList() const;
    // The top-most shown raycast target under the point, null when there is none.
    Object* raycast(Vec2 screenPoint) const;
    // Whether the pointer (Input::kMouse or a finger that is down) is over a raycast target.
    bool isPointerOverUI(int pointerId) const;

    // The control pressed last, while it exists.
    Selectable* selected() const { return selection.get(); }
    void setSelected(Selectable* s) { selection = s; }

    // Clicks a control as the player would, without a pointer: refused, with the reason, when it is
    // hidden, disabled, not interactable, not on a canvas, or under a group that lets presses through.
    bool clickButton(Selectable& control, std::string* whyNot = nullptr);
    // The control on the object at this path ("Canvas/Panel/Skip", active scene then persistent).
    bool clickButton(const std::string& path, std::string* whyNot = nullptr);
    // The first shown button whose click runs `call` ("GameManager.Skip"; a name without arguments
    // also matches the call with any, "GameManager.EndingByChoice" for "GameManager.EndingByChoice(2)").
    // Refused, naming each wired button's reason or that none is wired, when none could be clicked.
    bool clickButtonWiredTo(const std::string& call, std::string* whyNot = nullptr);

    // Runs an operation wired to `source` (a button, a toggle); a call that cannot run is logged
    // with the source and the reason.
    void runCall(Component& source, const OperationCall& call);
    // Runs the calls in order; a call that destroys the source ends the list, and then the answer
    // is false.
    bool runCalls(Component& source, const std::vector<OperationCall>& calls);

    float dragThreshold = 10.0f;  // pixels a press moves before it becomes a drag

    // Applies this frame's input, then routes its pointer events.
    void beforeFrame() override;

private:
    struct Press {
        Vec2 pressPosition;
        Vec2 last;
        Ref<Object> down, up, click, drag;
        bool dragging = false;
    };

    struct Entry {
        Graphic* graphic;
        int sortingOrder;
    };
    std::vector<Entry> shownGraphics() const;
    void route(const PointerEvent& e);
    void pointerDown(const PointerEvent& e);
    void pointerMove(const PointerEvent& e);
    void pointerUp(const PointerEvent& e);
    std::string refusal(Selectable& control) const;

    World& world;
    Input& input;
    Vec2 screen{1080, 1920};
    Rect safe{0, 0, 1080, 1920};
    std::vector<UILabel> frameLabels;
    std::map<int, Press> presses;
    Ref<Selectable> selection;
};

// The UI components by the names content uses.
void registerUITypes(TypeRegistry& registry);

}  // namespace engine
