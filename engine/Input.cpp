// Input state and its per-frame application of injected events.
#include "engine/Input.h"

#include <cmath>

namespace engine {

const std::vector<std::pair<TouchPhase, const char*>>& EnumNames<TouchPhase>::list() {
    static const std::vector<std::pair<TouchPhase, const char*>> names{{TouchPhase::Began, "Began"},
                                                                       {TouchPhase::Moved, "Moved"},
                                                                       {TouchPhase::Stationary, "Stationary"},
                                                                       {TouchPhase::Ended, "Ended"}};
    return names;
}

// The list is built on the first call and lives for the rest of the program. Names are matched
// exactly: "A" is one, "a" is not.
const std::vector<std::string>& Input::keyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) out.emplace_back(1, c);
        for (int i = 1; i <= 12; ++i) out.push_back("F" + std::to_string(i));
        // The phone's back button arrives as Escape.
        for (const char* n :
             {"Escape",     "Return",    "Space",      "Backspace",   "Tab",          "Delete",    "Insert",
              "Home",       "End",       "PageUp",     "PageDown",    "UpArrow",      "DownArrow", "LeftArrow",
              "RightArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",   "RightAlt"})
            out.emplace_back(n);
        return out;
    }();
    return names;
}

bool Input::isKeyName(const std::string& name) {
    // A sorted copy of the list, so that checking a name on every key query does not scan the
    // vector.
    static const std::set<std::string> known(keyNames().begin(), keyNames().end());
    return known.count(name) != 0;
}

// Bad events are turned away before they are queued. applyMouse() indexes the button arrays
// without a check of its own and relies on this range. A finger's button is not checked, because
// the callers store 0 for it.
bool Input::checkPointer(const char* what, int id, Vec2 position, int button) {
    if (id < kMouse) {
        world.log().error(std::string("input: ") + what + ": pointer id " + std::to_string(id) +
                          " is neither the mouse (-1) nor a finger (0 and up)");
        return false;
    }
    // A NaN kept as a touch's position would spread into the next delta, which subtracts the
    // stored position.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        world.log().error(std::string("input: ") + what + ": position of pointer " + std::to_string(id) +
                          " is not a finite number");
        return false;
    }
    if (id == kMouse && (button < 0 || button >= kMouseButtons)) {
        world.log().error(std::string("input: ") + what + ": mouse button " + std::to_string(button) +
                          " does not exist (0 left, 1 right, 2 middle)");
        return false;
    }
    return true;
}

bool Input::checkKey(const char* what, const std::string& name) {
    if (isKeyName(name)) return true;
    world.log().error(std::string("input: ") + what + ": unknown key name \"" + name + "\"");
    return false;
}

void Input::pointerDown(int id, Vec2 position, int button) {
    if (checkPointer("pointerDown", id, position, button))
        queue.push_back({Queued::Kind::PointerDown, id, position, id == kMouse ? button : 0, {}, false, false});
}

void Input::pointerMove(int id, Vec2 position) {
    // A move has no button; the 0 is there to pass the mouse button check.
    if (checkPointer("pointerMove", id, position, 0))
        queue.push_back({Queued::Kind::PointerMove, id, position, 0, {}, false, false});
}

void Input::pointerUp(int id, Vec2 position, int button) {
    if (checkPointer("pointerUp", id, position, button))
        queue.push_back({Queued::Kind::PointerUp, id, position, id == kMouse ? button : 0, {}, false, false});
}

void Input::keyDown(const std::string& name) {
    if (checkKey("keyDown", name)) queue.push_back({Queued::Kind::KeyDown, 0, {}, 0, name, false, false});
}

void Input::keyUp(const std::string& name) {
    if (checkKey("keyUp", name)) queue.push_back({Queued::Kind::KeyUp, 0, {}, 0, name, false, false});
}

// The last but one field, autoRelease, makes apply() defer a KeyUp to the next frame when it
// applies this press.
void Input::pressKey(const std::string& name) {
    if (checkKey("pressKey", name)) queue.push_back({Queued::Kind::KeyDown, 0, {}, 0, name, true, false});
}

// Queued like the rest, so events injected before it take effect first and those injected after it
// start from the released state.
void Input::releaseAll() { queue.push_back({Queued::Kind::ReleaseAll, 0, {}, 0, {}, false, false}); }

Touch Input::getTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        world.log().error("input: getTouch(" + std::to_string(index) + ") with " + std::to_string(touchCount()) +
                          " touches");
        return {};
    }
    return touchList[static_cast<size_t>(index)];
}

bool Input::getMouseButton(int button) const { return button >= 0 && button < kMouseButtons && buttonsHeld[button]; }
bool Input::getMouseButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && buttonsDown[button];
}
bool Input::getMouseButtonUp(int button) const { return button >= 0 && button < kMouseButtons && buttonsUp[button]; }

bool Input::knownKey(const std::string& name) const {
    if (isKeyName(name)) return true;
    // insert() tells whether the name is new, so a query repeated each frame logs one error rather
    // than a stream of them.
    if (reportedNames.insert(name).second) world.log().error("input: unknown key name \"" + name + "\"");
    return false;
}

bool Input::getKey(const std::string& name) const { return knownKey(name) && keysHeld.count(name); }
bool Input::getKeyDown(const std::string& name) const { return knownKey(name) && keysDown.count(name); }
bool Input::getKeyUp(const std::string& name) const { return knownKey(name) && keysUp.count(name); }

Touch* Input::findTouch(int fingerId) {
    for (auto& t : touchList)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// Starts the frame's state afresh from the last one, then applies the waiting events. What cannot
// show yet in this frame comes back in `deferred` and is applied first in the next.
void Input::beforeFrame() {
    int64_t frame = world.time().frameCount();
    // A second call in the same frame must do nothing, or it would wipe the down and up flags and
    // the applied events before game code reads them.
    if (frame == appliedFrame) return;
    appliedFrame = frame;

    applied.clear();
    // An ended touch stays listed for the frame it ended in and goes here, which also frees its
    // finger id for a new touch.
    std::erase_if(touchList, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (auto& t : touchList) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (int b = 0; b < kMouseButtons; ++b) buttonsDown[b] = buttonsUp[b] = false;
    keysDown.clear();
    keysUp.clear();

    // Carried events go ahead of the queue because they were injected earlier; a finger's deferred
    // up must come before its newer down.
    std::vector<Queued> batch = std::move(carried);
    carried.clear();
    batch.insert(batch.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();

    std::vector<Queued> deferred;
    // Lives for one frame only, so a finger held back last frame can be applied now.
    std::set<int> deferredFingers;
    for (const Queued& e : batch) apply(e, deferred, deferredFingers);
    carried = std::move(deferred);
}

void Input::apply(const Queued& e, std::vector<Queued>& deferred, std::set<int>& deferredFingers) {
    switch (e.kind) {
        case Queued::Kind::PointerDown:
        case Queued::Kind::PointerMove:
        case Queued::Kind::PointerUp:
            if (e.id == kMouse)
                applyMouse(e);
            else
                applyTouch(e, deferred, deferredFingers);
            break;
        case Queued::Kind::KeyDown:
            // A repeated down of a held key changes nothing, so keysDown marks only the frame in
            // which the key went down.
            if (keysHeld.insert(e.key).second) keysDown.insert(e.key);
            if (e.autoRelease) deferred.push_back({Queued::Kind::KeyUp, 0, {}, 0, e.key, false, false});
            break;
        case Queued::Kind::KeyUp:
            // Key ups are not deferred: keyDown() and keyUp() within one frame leave the key in
            // both keysDown and keysUp but not held.
            if (keysHeld.erase(e.key)) keysUp.insert(e.key);
            break;
        case Queued::Kind::ReleaseAll: {
            std::vector<Touch> fingers = touchList;
            // Each finger is lifted where it stands, so its delta does not change. One that began
            // in this frame gets its canceled up deferred and ends in the next.
            for (const Touch& t : fingers)
                if (t.phase != TouchPhase::Ended)
                    applyTouch({Queued::Kind::PointerUp, t.fingerId, t.position, 0, {}, false, true}, deferred,
                               deferredFingers);
            for (int b = 0; b < kMouseButtons; ++b)
                if (buttonsHeld[b]) applyMouse({Queued::Kind::PointerUp, kMouse, mousePos, b, {}, false, true});
            for (auto& k : keysHeld) keysUp.insert(k);
            keysHeld.clear();
            // Pending automatic releases are dropped, as their keys are up already. After
            // pressKey("A"), releaseAll() and keyDown("A") in one frame, a leftover KeyUp would
            // release the new press a frame later.
            std::erase_if(deferred, [](const Queued& q) { return q.kind == Queued::Kind::KeyUp; });
            break;
        }
    }
}

// Applies one finger event or defers it, so that each phase is visible for a frame. Two taps of
// one finger injected together take four frames: Began, Ended, Began, Ended.
void Input::applyTouch(const Queued& e, std::vector<Queued>& deferred, std::set<int>& deferredFingers) {
    // Once one event of a finger waits for the next frame, its later events wait behind it.
    auto defer = [&] {
        deferredFingers.insert(e.id);
        deferred.push_back(e);
    };
    // Other fingers are not held up; order is kept per finger.
    if (deferredFingers.count(e.id)) {
        defer();
        return;
    }
    Touch* t = findTouch(e.id);
    std::string finger = "finger " + std::to_string(e.id);
    switch (e.kind) {
        case Queued::Kind::PointerDown:
            if (t && t->phase == TouchPhase::Ended) {
                defer();  // it lifted earlier in this frame; its new touch starts next frame
                return;
            }
            if (t) {
                warn(finger + " went down while already down; ignored");
                return;
            }
            touchList.push_back({e.id, e.position, {}, TouchPhase::Began});
            applied.push_back({PointerEvent::Kind::Down, e.id, e.position, 0, false});
            return;
        case Queued::Kind::PointerMove:
            if (!t || t->phase == TouchPhase::Ended) {
                warn(finger + " moved while not down; ignored");
                return;
            }
            // Deltas add up over the frame: from x 10, moves to 12 and then 15 give 2 + 3 = 5.
            t->deltaPosition = t->deltaPosition + (e.position - t->position);
            t->position = e.position;
            // A touch that began in this frame stays Began however far it moves, or polling code
            // would miss its start. A move that leaves the delta at zero does not make a
            // Stationary touch Moved.
            if (t->phase != TouchPhase::Began && !(t->deltaPosition == Vec2{})) t->phase = TouchPhase::Moved;
            applied.push_back({PointerEvent::Kind::Move, e.id, e.position, 0, false});
            return;
        case Queued::Kind::PointerUp:
            if (!t || t->phase == TouchPhase::Ended) {
                // A canceled up may find its finger already lifted by an up that was deferred
                // ahead of it, so this is no cause for a warning.
                if (!e.canceled) warn(finger + " went up while not down; ignored");
                return;
            }
            if (t->phase == TouchPhase::Began) {
                defer();  // seen as Began this frame, Ended the next
                return;
            }
            // The up may come at a new position; that last stretch counts in the delta.
            t->deltaPosition = t->deltaPosition + (e.position - t->position);
            t->position = e.position;
            t->phase = TouchPhase::Ended;
            applied.push_back({PointerEvent::Kind::Up, e.id, e.position, 0, e.canceled});
            return;
        default:
            return;
    }
}

// Unlike touches, nothing is deferred here: a click within one frame sets both buttonsDown and
// buttonsUp and leaves buttonsHeld false.
void Input::applyMouse(const Queued& e) {
    // The position is taken even from a button event that is then ignored.
    mousePos = e.position;
    int b = e.button;
    switch (e.kind) {
        case Queued::Kind::PointerDown:
            if (buttonsHeld[b]) {
                warn("mouse button " + std::to_string(b) + " went down while held; ignored");
                return;
            }
            buttonsHeld[b] = buttonsDown[b] = true;
            applied.push_back({PointerEvent::Kind::Down, kMouse, e.position, b, false});
            return;
        case Queued::Kind::PointerMove:
            applied.push_back({PointerEvent::Kind::Move, kMouse, e.position, 0, false});
            return;
        case Queued::Kind::PointerUp:
            if (!buttonsHeld[b]) {
                warn("mouse button " + std::to_string(b) + " went up while not held; ignored");
                return;
            }
            buttonsHeld[b] = false;
            buttonsUp[b] = true;
            applied.push_back({PointerEvent::Kind::Up, kMouse, e.position, b, e.canceled});
            return;
        default:
            return;
    }
}

}  // namespace engine
