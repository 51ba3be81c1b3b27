// Layout of anchored rectangles, the UI components and the draw list.
#include "engine/UI.h"

#include <algorithm>
#include <cmath>

#include "engine/Render.h"

namespace engine {

// Turns anchored rectangles into screen pixels, keeps the state of controls and builds the list of
// things to draw. A placement is worked out by recursion from the element up to its root canvas,
// afresh on each request, so a changed field counts at once. The draw list walks the shown
// canvases in sorting order, multiplies in the tints of controls and the alpha of groups, and ends
// with the frame's labels. Layout and canvas scaling share the system's screen size, and each
// accepted change of it resets the safe area.
const std::vector<std::pair<ScaleMode, const char*>>& EnumNames<ScaleMode>::list() {
    static const std::vector<std::pair<ScaleMode, const char*>> names{
        {ScaleMode::ConstantPixelSize, "ConstantPixelSize"}, {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"}};
    return names;
}

const std::vector<std::pair<ImageType, const char*>>& EnumNames<ImageType>::list() {
    static const std::vector<std::pair<ImageType, const char*>> names{{ImageType::Simple, "Simple"},
                                                                      {ImageType::Filled, "Filled"}};
    return names;
}

const std::vector<std::pair<FillMethod, const char*>>& EnumNames<FillMethod>::list() {
    static const std::vector<std::pair<FillMethod, const char*>> names{{FillMethod::Horizontal, "Horizontal"},
                                                                       {FillMethod::Vertical, "Vertical"},
                                                                       {FillMethod::Radial360, "Radial360"}};
    return names;
}

const std::vector<std::pair<TextAnchor, const char*>>& EnumNames<TextAnchor>::list() {
    static const std::vector<std::pair<TextAnchor, const char*>> names{
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
    return names;
}

namespace {

// Canvas units to pixels along one axis.
struct Axis {
    // Negative when an odd number of negative local scales mirrors the element along this axis.
    float scale = 1.0f;
    float offset = 0.0f;
    float apply(float v) const { return v * scale + offset; }
};

// An element's rectangle in its own layout units and how those units land on the screen.
struct Placement {
    // Not yet scaled by the element itself; that scale is in the axes, which the children inherit.
    Rect local;
    Axis x, y;

    // A mirrored axis swaps the edges: x 10, width 20, scale -1 and offset 100 put them at 90 and
    // 70, so the left edge on screen comes from x + width.
    Rect onScreen() const {
        Rect r;
        r.x = x.scale >= 0 ? x.apply(local.x) : x.apply(local.x + local.width);
        r.y = y.scale >= 0 ? y.apply(local.y) : y.apply(local.y + local.height);
        r.width = local.width * std::fabs(x.scale);
        r.height = local.height * std::fabs(y.scale);
        return r;
    }
};

// Starts at the parent, so an object's own canvas does not count. A disabled canvas does.
bool canvasAbove(const Object& o) {
    for (const Object* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return true;
    return false;
}

// Resolves an object's rectangle against its nearest placed ancestor. A nested canvas is laid out
// like an ordinary element.
Placement placementOf(const Object& o, const UISystem& ui) {
    if (const Canvas* c = o.getComponent<Canvas>(); c && !canvasAbove(o)) {
        float s = c->scaleFactor();
        Vec2 size = ui.screenSize();
        // A root canvas always fills the screen, whatever its own RectTransform says: 1080x1920
        // pixels at scale 2 make 540x960 units.
        return {{0, 0, size.x / s, size.y / s}, {s, 0}, {s, 0}};
    }
    // Ancestors with neither component are passed over, and their local scale with them. With none
    // left, the element is laid out in plain screen pixels.
    const Object* p = o.parent();
    while (p && !p->getComponent<RectTransform>() && !p->getComponent<Canvas>()) p = p->parent();
    Placement parent = p ? placementOf(*p, ui) : Placement{ui.screenRect(), {}, {}};
    const RectTransform* rt = o.getComponent<RectTransform>();
    // Without a RectTransform the object simply takes over its parent's rectangle.
    if (!rt) return parent;

    const Rect& in = parent.local;
    float minX = in.x + rt->anchorMin.x * in.width, maxX = in.x + rt->anchorMax.x * in.width;
    float minY = in.y + rt->anchorMin.y * in.height, maxY = in.y + rt->anchorMax.y * in.height;
    // With both anchors on one point the span is 0 and sizeDelta is the size itself; with anchors
    // apart it is added to the span, so negative values inset the element.
    float w = maxX - minX + rt->sizeDelta.x, h = maxY - minY + rt->sizeDelta.y;
    // In a parent 1000 wide, with anchors and pivot at 0.5, an offset of 10 and a width of 200,
    // the pivot lies at 510 and the left edge at 410.
    float pivotX = minX + (maxX - minX) * rt->pivot.x + rt->anchoredPosition.x;
    float pivotY = minY + (maxY - minY) * rt->pivot.y + rt->anchoredPosition.y;

    Placement out;
    out.local = {pivotX - rt->pivot.x * w, pivotY - rt->pivot.y * h, w, h};
    // The element's own scale works about its pivot, then the parent's mapping to the screen.
    Vec3 s = o.transform().localScale();
    // The offset keeps the pivot in place: with pivot 510, own scale 2 and an unscaled parent it
    // is -510, so 510 maps to 510 and the left edge 410 to 310.
    out.x = {parent.x.scale * s.x, parent.x.scale * pivotX * (1 - s.x) + parent.x.offset};
    out.y = {parent.y.scale * s.y, parent.y.scale * pivotY * (1 - s.y) + parent.y.offset};
    return out;
}

// Multiplies channel by channel, so a white tint leaves the colour as it is.
Color tinted(Color c, Color tint, float alpha) {
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
}

}  // namespace

// In screen pixels. Nothing is cached, so each call walks up the ancestors again.
Rect RectTransform::rect() const { return placementOf(object(), world().system<UISystem>()).onScreen(); }

bool RectTransform::contains(Vec2 screenPoint) const {
    Rect r = rect();
    // A sizeDelta more negative than the anchor span gives a negative size, and such a rectangle
    // contains no point.
    return r.width >= 0 && r.height >= 0 && r.contains(screenPoint);
}

// Joining the anchors makes sizeDelta the plain size. anchoredPosition stays and now counts from
// the new anchor.
void RectTransform::setAnchoredSize(Vec2 anchor, Vec2 size) {
    anchorMin = anchorMax = anchor;
    sizeDelta = size;
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-(left + right), -(bottom + top)};
    // Depends on the pivot at the time of the call. In a parent 1000 wide, margins 100 and 50 with
    // pivot 0.5 give sizeDelta -150 and position 25: the pivot is at 525, the width 850, and the
    // left edge at 100. Changing the pivot afterwards shifts the element.
    anchoredPosition = {left - pivot.x * (left + right), bottom - pivot.y * (bottom + top)};
}

void RectTransform::reflect(Reflector& r) {
    r.field("anchorMin", anchorMin);
    r.field("anchorMax", anchorMax);
    r.field("pivot", pivot);
    r.field("anchoredPosition", anchoredPosition);
    r.field("sizeDelta", sizeDelta);
}

bool Canvas::isRootCanvas() const { return !canvasAbove(object()); }

float Canvas::scaleFactor() const {
    // A nested canvas inherits the root's scale through its parent's placement, so its own scaler
    // is not consulted.
    if (!isRootCanvas()) return 1.0f;
    for (CanvasScaler* s : object().getComponents<CanvasScaler>())
        if (s->enabled()) return s->scaleFor(world().system<UISystem>().screenSize());
    return 1.0f;
}

void Canvas::reflect(Reflector& r) { r.field("sortingOrder", sortingOrder); }

float CanvasScaler::scaleFor(Vec2 screenSize) const {
    float s = 1.0f;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        s = scaleFactor;
    } else if (referenceResolution.x > 0 && referenceResolution.y > 0) {
        // Blending in log space keeps a screen twice as wide and half as tall at scale 1 for match 0.5.
        float byWidth = std::log2(screenSize.x / referenceResolution.x);
        float byHeight = std::log2(screenSize.y / referenceResolution.y);
        s = std::exp2(byWidth + (byHeight - byWidth) * clamp01(matchWidthOrHeight));
    }
    // Layout divides by this scale, so zero, negative, infinite and NaN results become 1.
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

void CanvasScaler::reflect(Reflector& r) {
    r.field("uiScaleMode", uiScaleMode);
    r.field("scaleFactor", scaleFactor);
    r.field("referenceResolution", referenceResolution);
    r.field("matchWidthOrHeight", matchWidthOrHeight);
    // Values are checked only when they are read in; writing them out must not alter them.
    if (r.currentMode() != Reflector::Mode::Read) return;
    // Written as a negated comparison so that NaN is caught as well.
    if (!(scaleFactor > 0)) {
        r.context().fieldError("scaleFactor", "must be greater than 0; 1 is used");
        scaleFactor = 1.0f;
    }
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        r.context().fieldError("referenceResolution", "both sides must be greater than 0; 1080x1920 is used");
        referenceResolution = {1080, 1920};
    }
}

void CanvasGroup::reflect(Reflector& r) {
    r.field("alpha", alpha);
    r.field("interactable", interactable);
    r.field("blocksRaycasts", blocksRaycasts);
}

RectTransform* Graphic::rectTransform() const { return object().getComponent<RectTransform>(); }

// Goes on to the top instead of stopping at the first hit, so the outermost canvas is returned, or
// null when there is none.
Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &object(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) found = c;
    return found;
}

// Groups on the object and above it multiply: 0.5 inside 0.5 gives 0.25. Each alpha is clamped
// first, so no group can brighten what another has faded.
float Graphic::groupAlpha() const {
    float a = 1.0f;
    for (const Object* o = &object(); o; o = o->parent())
        for (CanvasGroup* g : o->getComponents<CanvasGroup>())
            if (g->isActiveAndEnabled()) a *= clamp01(g->alpha);
    return a;
}

void Graphic::reflect(Reflector& r) {
    r.field("color", color);
    r.field("raycastTarget", raycastTarget);
}

// NaN is handled apart and becomes an empty fill.
void UIImage::setFillAmount(float amount) { fill = std::isnan(amount) ? 0.0f : clamp01(amount); }

// A radial fill can start from four origins, a straight one from either of its two ends.
int UIImage::fillOriginCount(FillMethod method) { return method == FillMethod::Radial360 ? 4 : 2; }

std::string UIImage::pictureName() const {
    const Sprite* s = sprite.get();
    return s ? s->name : std::string();
}

// False, with nothing changed, when there is no sprite, no RectTransform or no usable size.
bool UIImage::setNativeSize() {
    const Sprite* s = sprite.get();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return false;
    Vec2 n = s->nativeSize();
    if (!(n.x > 0 && n.y > 0)) return false;
    // Both anchors move to anchorMin, so a stretched image stops following its parent's size.
    rt->setAnchoredSize(rt->anchorMin, n);
    return true;
}

Rect UIImage::drawnRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    const Sprite* s = sprite.get();
    // Empty rectangles and sizes are returned before the divisions below.
    if (!preserveAspect || !s || !(r.width > 0 && r.height > 0)) return r;
    Vec2 n = s->nativeSize();
    if (!(n.x > 0 && n.y > 0)) return r;
    // Shrinks the long side; the pivot says where the picture sits in the space left over.
    float aspect = n.x / n.y;
    // A square sprite in a 200x100 rectangle has 2 > 1, so the width becomes 100; pivot 0.5 moves
    // x by half of the 100 left over, which centres the picture.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        r.x += (r.width - w) * rt->pivot.x;
        r.width = w;
    } else {
        float h = r.width / aspect;
        r.y += (r.height - h) * rt->pivot.y;
        r.height = h;
    }
    return r;
}

void UIImage::reflect(Reflector& r) {
    Graphic::reflect(r);
    r.field("sprite", sprite);
    r.field("type", type);
    r.field("fillMethod", fillMethod);
    r.field("fillOrigin", fillOrigin);
    r.field("fillClockwise", fillClockwise);
    r.field("fillAmount", fill);
    r.field("preserveAspect", preserveAspect);
    if (r.currentMode() != Reflector::Mode::Read) return;
    // The negated test also reports NaN, which setFillAmount then turns into 0.
    if (!(fill >= 0 && fill <= 1)) {
        r.context().fieldError("fillAmount", "must lie in 0..1, got " + std::to_string(fill) + "; clamped");
        setFillAmount(fill);
    }
    // Needs fillMethod to be read already, since the range depends on it: origin 3 is valid for
    // Radial360 but is reset to 0 for Horizontal.
    if (fillOrigin < 0 || fillOrigin >= fillOriginCount(fillMethod)) {
        r.context().fieldError("fillOrigin", "must lie in 0.." + std::to_string(fillOriginCount(fillMethod) - 1) +
                                                 " for " + enumName(fillMethod) + ", got " +
                                                 std::to_string(fillOrigin) + "; 0 is used");
        fillOrigin = 0;
    }
}

void Text::reflect(Reflector& r) {
    Graphic::reflect(r);
    r.field("text", text);
    r.field("fontSize", fontSize);
    r.field("alignment", alignment);
    r.field("bold", bold);
    r.field("outlineColor", outlineColor);
    reflectChecked(
        r, "outlineWidth", outlineWidth, [](float w) { return w >= 0 && w <= 16; }, "must be 0..16 canvas units");
    r.field("shadowColor", shadowColor);
    r.field("shadowOffset", shadowOffset);
    if (r.currentMode() == Reflector::Mode::Read && fontSize < 1) {
        r.context().fieldError("fontSize", "must be at least 1, got " + std::to_string(fontSize) + "; 14 is used");
        fontSize = 14;
    }
}

// One active group with interactable off, on the object or anywhere above it, is enough to block
// the control; a nearer group cannot switch it on again.
bool Selectable::isInteractable() const {
    if (!interactable) return false;
    for (const Object* o = &object(); o; o = o->parent())
        for (CanvasGroup* g : o->getComponents<CanvasGroup>())
            if (g->isActiveAndEnabled() && !g->interactable) return false;
    return true;
}

SelectionState Selectable::currentState() const {
    // Tested before the press, so a control switched off while held down shows as disabled.
    if (!isInteractable()) return SelectionState::Disabled;
    return isPressed() ? SelectionState::Pressed : SelectionState::Normal;
}

Color Selectable::currentColor() const {
    switch (currentState()) {
        case SelectionState::Pressed:
            return pressedColor;
        case SelectionState::Disabled:
            return disabledColor;
        default:
            return normalColor;
    }
}

// The assigned graphic comes first; without one, the object's own graphic takes the tint.
Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return object().getComponent<Graphic>();
}

void Selectable::onPointerDown(const PointerEventData& e) {
    if (!isInteractable()) return;
    // Presses are kept by pointer id, so lifting one finger does not end the press of another.
    pressedBy.insert(e.pointerId);
    world().system<UISystem>().setSelected(this);
}

// Does not ask whether the control is interactable: one disabled during a press must still let go
// of the pointer.
void Selectable::onPointerUp(const PointerEventData& e) { pressedBy.erase(e.pointerId); }

void Selectable::onPointerClick(const PointerEventData&) {
    // Checked again here because the control may have been disabled between press and click.
    if (isInteractable()) performClick();
}

void Selectable::reflect(Reflector& r) {
    r.field("interactable", interactable);
    r.field("normalColor", normalColor);
    r.field("pressedColor", pressedColor);
    r.field("disabledColor", disabledColor);
    r.field("targetGraphic", targetGraphic);
}

void Button::click() {
    // The calls set up as data run first, and the signal follows only if runCalls returns true.
    if (world().system<UISystem>().runCalls(*this, onClickCalls)) onClick.emit();
}

void Button::reflect(Reflector& r) {
    Selectable::reflect(r);
    r.field("onClickCalls", onClickCalls);
}

void Toggle::setIsOn(bool value, bool notify) {
    // Setting the current value again does nothing, so a handler that sets the toggle to the value
    // it was just told cannot start an endless round.
    if (on == value) return;
    // State and checkmark change before the handlers run, so these see the new state. With notify
    // off, both still change.
    on = value;
    showCheckmark();
    if (!notify) return;
    if (world().system<UISystem>().runCalls(*this, onValueChangedCalls)) onValueChanged.emit(value);
}

void Toggle::showCheckmark() {
    if (Graphic* g = checkmark.get()) g->setEnabled(on);
}

void Toggle::reflect(Reflector& r) {
    Selectable::reflect(r);
    // Goes straight into the field, not through setIsOn, so reading it in raises no change calls.
    r.field("isOn", on);
    r.field("checkmark", checkmark);
    r.field("onValueChangedCalls", onValueChangedCalls);
}

UISystem::UISystem(World& world) : world(world), input(world.system<Input>()) {}

bool UISystem::setScreenSize(int width, int height) {
    // A rejected size leaves the screen and the safe area as they were.
    if (width < 1 || height < 1 || width > Screen::kMaxSize || height > Screen::kMaxSize) {
        world.log().error("ui: screen size " + std::to_string(width) + "x" + std::to_string(height) +
                          " is outside 1.." + std::to_string(Screen::kMaxSize));
        return false;
    }
    screen = {static_cast<float>(width), static_cast<float>(height)};
    // The old safe area may not fit the new screen, so it becomes the whole screen; a narrower one
    // has to be set after the size.
    safe = screenRect();
    return true;
}

bool UISystem::setSafeArea(const Rect& area) {
    // Edges may touch the screen's border. A NaN in any side fails its comparison, so the area is
    // refused.
    bool inside = area.width >= 0 && area.height >= 0 && area.x >= 0 && area.y >= 0 &&
                  area.x + area.width <= screen.x && area.y + area.height <= screen.y;
    if (!inside) {
        world.log().error("ui: safe area (" + std::to_string(area.x) + ", " + std::to_string(area.y) + ", " +
                          std::to_string(area.width) + ", " + std::to_string(area.height) +
                          ") does not lie inside the screen");
        return false;
    }
    safe = area;
    return true;
}

// Labels are only stored here; drawList turns them into items.
void UISystem::drawLabel(const Rect& rect, std::string text, LabelStyle style) {
    frameLabels.push_back({rect, std::move(text), style});
}

// Every pointer move asks for this, so the canvases come from the world's list of them rather than
// from a walk over the whole scene.
std::vector<UISystem::Entry> UISystem::shownGraphics() const {
    std::vector<Canvas*> roots;
    // The last test accepts only the first canvas of an object, so an object with two canvases
    // does not have its subtree collected twice.
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas() && c->object().getComponent<Canvas>() == c) roots.push_back(c);
    // Stable, so canvases of equal sortingOrder keep the order in which the world lists them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    std::vector<Entry> out;
    // Walks depth first: an object's graphics come before those of its children, and siblings
    // follow in their order. The lambda receives itself as `self` because it cannot name itself in
    // its own body.
    auto collect = [&out](const Object& o, int order, auto& self) -> void {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        // A disabled nested canvas hides its whole subtree. An enabled one adds no order of its
        // own; its graphics keep the root's.
        if (const Canvas* c = o.getComponent<Canvas>(); c && !c->enabled()) return;
        for (auto& part : o.allComponents())
            if (auto* g = dynamic_cast<Graphic*>(part.get()); g && !g->isDestroyed())
                if (g->isActiveAndEnabled() && g->rectTransform()) out.push_back({g, order});
        for (auto& child : o.children()) self(*child, order, self);
    };
    for (Canvas* c : roots) collect(c->object(), c->sortingOrder, collect);
    return out;
}

std::vector<UIDrawItem> UISystem::drawList() const {
    // Tints are gathered first, because a control may colour a graphic on another object. If two
    // controls share a graphic, the one visited last wins.
    std::map<const Graphic*, Color> tints;
    for (Object* o : world.allObjects()) {
        if (!o->activeInHierarchy()) continue;
        for (Selectable* s : o->getComponents<Selectable>())
            if (s->isActiveAndEnabled())
                if (Graphic* g = s->graphic()) tints[g] = s->currentColor();
    }

    std::vector<UIDrawItem> out;
    for (const Entry& e : shownGraphics()) {
        const Graphic& g = *e.graphic;
        auto tint = tints.find(&g);
        UIDrawItem item;
        item.graphic = &g;
        item.sortingOrder = e.sortingOrder;
        // A graphic that no active control points at gets white, which leaves its own colour.
        item.color = tinted(g.color, tint == tints.end() ? Color::white() : tint->second, g.groupAlpha());
        if (auto* text = dynamic_cast<const Text*>(&g)) {
            // Text takes the whole placement, as it needs the scale besides the rectangle: font
            // size 20 on a canvas of scale 2 is drawn at 40. fabs keeps mirrored text from getting
            // a negative size.
            Placement p = placementOf(g.object(), *this);
            item.kind = UIDrawKind::Text;
            item.rect = p.onScreen();
            item.text = text->text;
            item.fontSize = static_cast<float>(text->fontSize) * std::fabs(p.y.scale);
            item.alignment = text->alignment;
            item.bold = text->bold;
            // The outline and the shadow grow with the text when its canvas scales.
            float k = std::fabs(p.y.scale);
            // Outline and shadow fade with the groups but do not take the control's tint.
            item.outlineColor = tinted(text->outlineColor, Color::white(), g.groupAlpha());
            item.outlineWidth = text->outlineWidth * k;
            item.shadowColor = tinted(text->shadowColor, Color::white(), g.groupAlpha());
            item.shadowOffset = text->shadowOffset * k;
        } else {
            item.kind = UIDrawKind::Image;
            item.rect = g.rectTransform()->rect();
            if (auto* image = dynamic_cast<const UIImage*>(&g)) {
                // Replaces the full rectangle with the one fitted to the sprite when the aspect is
                // preserved.
                item.rect = image->drawnRect();
                item.picture = image->pictureName();
                item.sprite = image->sprite.get();
                item.type = image->type;
                item.fillMethod = image->fillMethod;
                item.fillOrigin = image->fillOrigin;
                item.fillAmount = image->fillAmount();
                item.fillClockwise = image->fillClockwise;
            }
        }
        out.push_back(std::move(item));
    }
    // Labels follow all the graphics, in the order they were asked for. Their rectangle and font
    // size are used as given, with no canvas scale or group alpha.
    for (const UILabel& label : frameLabels) {
        UIDrawItem item;
        item.kind = UIDrawKind::Label;
        item.rect = label.rect;
        item.color = label.style.color;
        item.text = label.text;
        item.fontSize = label.style.fontSize;
        item.alignment = label.style.alignment;
        item.bold = label.style.bold;
        out.push_back(std::move(item));
    }
    return out;
}

void registerUITypes(TypeRegistry& registry) {
    registry.add<RectTransform>("RectTransform");
    registry.add<Canvas>("Canvas");
    registry.add<CanvasScaler>("CanvasScaler");
    registry.add<CanvasGroup>("CanvasGroup");
    // The registered name differs from the class name here.
    registry.add<UIImage>("Image");
    registry.add<Text>("Text");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
}

}  // namespace engine
