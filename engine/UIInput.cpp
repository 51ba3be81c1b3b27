// Which element a press lands on and how the pointer reaches it: raycasts through the shown
// graphics, clicks with the reasons a control refuses one, wired calls, and the routing of downs,
// moves and ups (with clicks and drags) to the nearest handler of each kind of event.
#include <string>
#include <vector>

#include "engine/UI.h"

namespace engine {

namespace {

// The nearest object, from `from` up, with an enabled component implementing H.
template <class H>
Object* nearestHandler(Object* from) {
    // The walk starts at the hit object itself, so a handler there wins over one on an ancestor. A
    // null start, as when nothing was hit, gives null.
    for (Object* o = from; o; o = o->parent()) {
        // A hidden or destroyed object is passed over, not a reason to stop: the press can still
        // reach a handler further up.
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        for (auto& c : o->allComponents())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return o;
    }
    return nullptr;
}

// Calls fn on each enabled H of the target; handlers may hide or destroy anything meanwhile.
template <class H, class Fn>
void deliver(Object* target, Fn fn) {
    // Callers pass Ref::get() results straight in, so a target that has gone since the press
    // arrives as null and nothing is called.
    if (!target || !target->activeInHierarchy() || target->isDestroyed()) return;
    // The handlers are gathered as Refs first, because a handler may add or remove components and
    // so upset a walk over the live list.
    std::vector<Ref<Component>> list;
    for (auto& c : target->allComponents())
        if (dynamic_cast<H*>(c.get())) list.emplace_back(c.get());
    // Each one is checked again just before its call, so a component that an earlier handler
    // disabled or destroyed is skipped.
    for (auto& r : list)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) fn(*dynamic_cast<H*>(c));
}

bool catchesRaycasts(const Object& o) {
    // One enabled group that lets presses through decides for everything below it; a nested group
    // cannot turn blocking back on.
    for (const Object* p = &o; p; p = p->parent())
        for (CanvasGroup* g : p->getComponents<CanvasGroup>())
            if (g->isActiveAndEnabled() && !g->blocksRaycasts) return false;
    return true;
}

}  // namespace

// The list is walked from its end, so where graphics overlap the last one in shownGraphics() is
// hit. The result is the graphic's own object, perhaps just a label; callers climb from it with
// nearestHandler.
Object* UISystem::raycast(Vec2 screenPoint) const {
    auto shown = shownGraphics();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        Graphic* g = it->graphic;
        if (g->raycastTarget && catchesRaycasts(g->object()) && g->rectTransform()->contains(screenPoint))
            return &g->object();
    }
    return nullptr;
}

// A finger that is not among the current touches counts as not over the UI.
bool UISystem::isPointerOverUI(int pointerId) const {
    if (pointerId == Input::kMouse) return raycast(input.mousePosition()) != nullptr;
    for (const Touch& t : input.touches())
        if (t.fingerId == pointerId) return raycast(t.position) != nullptr;
    return false;
}

// An empty string means the control can be clicked. The checks run from the control outwards, and
// the first that fails supplies the message.
std::string UISystem::refusal(Selectable& control) const {
    Object& o = control.object();
    std::string path = o.path();
    if (control.beingDestroyed()) return path + " is being destroyed";
    if (!o.activeInHierarchy()) {
        const Object* hidden = &o;
        // The loop runs on to the root, so the outermost inactive ancestor is named. With A and B
        // both off in A/B/C, the message for C names A, the one to show first.
        for (const Object* p = &o; p; p = p->parent())
            if (!p->activeSelf()) hidden = p;
        return hidden == &o ? path + " is hidden" : path + " is hidden (" + hidden->path() + " is hidden)";
    }
    if (!control.enabled()) return "the " + control.typeName() + " on " + path + " is disabled";
    if (!control.interactable) return path + " is not interactable";
    bool onCanvas = false;
    // The walk starts at the control's own object, so a CanvasGroup or Canvas there counts too. It
    // goes on past the first canvas, so a disabled canvas further up still refuses the press.
    for (const Object* p = &o; p; p = p->parent()) {
        for (CanvasGroup* g : p->getComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            if (!g->interactable)
                return path + " is not interactable: the CanvasGroup on " + p->path() + " is not interactable";
            if (!g->blocksRaycasts)
                return path + " cannot be pressed: the CanvasGroup on " + p->path() + " lets presses through";
        }
        if (const Canvas* c = p->getComponent<Canvas>()) {
            if (!c->enabled()) return path + " is on a disabled canvas (" + p->path() + ")";
            onCanvas = true;
        }
    }
    if (!onCanvas) return path + " is not on a canvas";
    return {};
}

bool UISystem::clickButton(Selectable& control, std::string* whyNot) {
    std::string reason = refusal(control);
    if (!reason.empty()) {
        if (whyNot) *whyNot = reason;
        return false;
    }
    // The selection is set before the click, so code run by performClick already sees this control
    // as selected. The control is not touched afterwards, since the click may destroy it.
    selection = &control;
    control.performClick();
    return true;
}

bool UISystem::clickButton(const std::string& path, std::string* whyNot) {
    // "/Menu/Play" and "Menu/Play" name the same object, because Scene::find expects no leading
    // slash.
    std::string relative = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    Object* o = world.activeScene().find(relative);
    if (!o) o = world.persistentScene().find(relative);
    std::string reason;
    if (!o)
        reason = "no object at \"" + path + "\"";
    else if (Selectable* s = o->getComponent<Selectable>())
        return clickButton(*s, whyNot);
    else
        reason = o->path() + " has no button or toggle";
    if (whyNot) *whyNot = reason;
    return false;
}

bool UISystem::clickButtonWiredTo(const std::string& call, std::string* whyNot) {
    // A call given without parentheses matches whatever the arguments: "open" matches a wired
    // "open(3)", while "open(3)" matches only that exact text.
    bool plain = call.find('(') == std::string::npos;
    auto wires = [&](const std::string& c) { return c == call || (plain && c.substr(0, c.find('(')) == call); };
    std::string refusals;
    for (Button* b : world.findObjectsOfType<Button>()) {
        if (!std::any_of(b->onClickCalls.begin(), b->onClickCalls.end(),
                         [&](const OperationCall& c) { return wires(c.text()); }))
            continue;
        std::string why;
        // The search ends at the first button that accepts the click. Refusals of earlier ones are
        // reported only when none accepts.
        if (clickButton(*b, &why)) return true;
        refusals += (refusals.empty() ? "" : "; ") + b->object().path() + ": " + why;
    }
    if (whyNot) *whyNot = refusals.empty() ? "no shown button wires " + call : refusals;
    return false;
}

// A call that cannot run is logged with its source and does not stop the calls after it in
// runCalls.
void UISystem::runCall(Component& source, const OperationCall& call) {
    std::string why;
    if (engine::runCall(call, &why)) return;
    world.log().error("ui: " + source.object().path() + " (" + source.typeName() + "): call \"" + call.text() +
                      "\" cannot run: " + why);
}

// Returns false once a call has destroyed the source; the calls left in the list are then dropped,
// and the caller must not go on using the source.
bool UISystem::runCalls(Component& source, const std::vector<OperationCall>& calls) {
    // Copied and watched: a call may change the list or destroy the source (its memory stays
    // until the frame loop's next stage boundary, so asking is safe).
    auto list = calls;
    Ref<Component> alive(&source);
    for (auto& call : list) {
        runCall(source, call);
        if (!alive) return false;
    }
    return true;
}

void UISystem::beforeFrame() {
    input.beforeFrame();
    frameLabels.clear();
    // The events are held in a local, so the loop does not depend on the input's own list while
    // handlers run.
    auto events = input.pointerEvents();
    for (const PointerEvent& e : events) route(e);
}

void UISystem::route(const PointerEvent& e) {
    // The UI answers the left mouse button and every finger.
    if (e.pointerId == Input::kMouse && e.kind != PointerEvent::Kind::Move && e.button != 0) return;
    switch (e.kind) {
        case PointerEvent::Kind::Down:
            pointerDown(e);
            break;
        case PointerEvent::Kind::Move:
            pointerMove(e);
            break;
        case PointerEvent::Kind::Up:
            pointerUp(e);
            break;
    }
}

void UISystem::pointerDown(const PointerEvent& e) {
    // A second down without an up between them first ends the old press as canceled: its handlers
    // get onPointerUp and, if dragging, onEndDrag, but no click.
    if (presses.count(e.pointerId)) pointerUp({PointerEvent::Kind::Up, e.pointerId, e.position, 0, true});
    // The raycast comes after that canceled up, whose handlers may have changed what is shown.
    Object* hit = raycast(e.position);
    Press& p = presses[e.pointerId];
    p.pressPosition = p.last = e.position;
    // Each kind of event finds its own handler, so one press on a button inside a scrolling list
    // can click the button and drag the list.
    p.down = nearestHandler<PointerDownHandler>(hit);
    p.up = nearestHandler<PointerUpHandler>(hit);
    p.click = nearestHandler<PointerClickHandler>(hit);
    p.drag = nearestHandler<DragHandler>(hit);
    PointerEventData data{e.pointerId, e.position, e.position, {}, hit};
    deliver<PointerDownHandler>(p.down.get(), [&](PointerDownHandler& h) { h.onPointerDown(data); });
}

void UISystem::pointerMove(const PointerEvent& e) {
    auto it = presses.find(e.pointerId);
    // Moves without a press, such as a hovering mouse, are not delivered.
    if (it == presses.end()) return;
    Press& p = it->second;
    Vec2 delta = e.position - p.last;
    p.last = e.position;
    // The target is copied out of the press, because onBeginDrag may lead to the press being
    // erased, after which p must not be used.
    Ref<Object> target = p.drag;
    if (!target) return;
    PointerEventData data{e.pointerId, e.position, p.pressPosition, delta, raycast(e.position)};
    if (!p.dragging) {
        // The distance is measured from the press point, not the last move. With a threshold of
        // 10, two moves of 6 in one direction start the drag at the second (12), and its delta is
        // 6.
        if ((e.position - p.pressPosition).length() < dragThreshold) return;
        p.dragging = true;
        deliver<DragHandler>(target.get(), [&](DragHandler& h) { h.onBeginDrag(data); });
    }
    deliver<DragHandler>(target.get(), [&](DragHandler& h) { h.onDrag(data); });
}

void UISystem::pointerUp(const PointerEvent& e) {
    auto it = presses.find(e.pointerId);
    if (it == presses.end()) return;
    // The press is copied and erased before any handler runs, so a handler that causes another
    // event for this pointer finds no half-finished press.
    Press p = it->second;
    presses.erase(it);
    PointerEventData data{e.pointerId, e.position, p.pressPosition, e.position - p.last, raycast(e.position)};
    deliver<PointerUpHandler>(p.up.get(), [&](PointerUpHandler& h) { h.onPointerUp(data); });
    // The handler under the release is looked up after the up, which may have hidden things.
    if (!e.canceled && p.click && nearestHandler<PointerClickHandler>(data.hit.get()) == p.click.get())
        deliver<PointerClickHandler>(p.click.get(), [&](PointerClickHandler& h) { h.onPointerClick(data); });
    if (p.dragging) deliver<DragHandler>(p.drag.get(), [&](DragHandler& h) { h.onEndDrag(data); });
}

}  // namespace engine
