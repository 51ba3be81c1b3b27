// Touches, the mouse and keys as game code reads them, and the injection calls through which tests,
// scenarios and the window feed them. Injected events wait in a queue and take effect, in order,
// at the start of the next frame; "this frame" flags then hold for that whole frame.
// Positions are screen pixels measured from the bottom-left corner, like every UI rectangle.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/World.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

template <>
struct EnumNames<TouchPhase> {
    static const std::vector<std::pair<TouchPhase, const char*>>& list();
};

struct Touch {
    int fingerId = -1;
    Vec2 position;
    Vec2 deltaPosition;  // moved since the previous frame
    TouchPhase phase = TouchPhase::Ended;
};

// One pointer change as it was applied in the current frame; the UI routes these.
struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int pointerId = 0;  // Input::kMouse or a finger id
    Vec2 position;
    int button = 0;         // mouse button; 0 for touches
    bool canceled = false;  // an up from releaseAll: the press ends without a click
};

class Input : public WorldSystem {
public:
    static constexpr int kMouse = -1;
    static constexpr int kMouseButtons = 3;  // left, right, middle

    explicit Input(World& world) : world(world) {}

    // Injection. Pointer id kMouse is the mouse (`button` picks which of its buttons), 0 and up are
    // fingers. A finger that goes down and up within one frame is seen as Began in that frame and
    // Ended in the next, so polling code never misses a tap.
    void pointerDown(int id, Vec2 position, int button = 0);
    void pointerMove(int id, Vec2 position);
    void pointerUp(int id, Vec2 position, int button = 0);
    void keyDown(const std::string& name);
    void keyUp(const std::string& name);
    // Down in the next frame, up in the one after.
    void pressKey(const std::string& name);
    // The window lost focus: every finger ends, every button and key is released.
    void releaseAll();

    int touchCount() const { return static_cast<int>(touchList.size()); }
    // A bad index is reported and gives a touch with fingerId -1.
    Touch getTouch(int index) const;
    const std::vector<Touch>& touches() const { return touchList; }

    Vec2 mousePosition() const { return mousePos; }
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;

    // Keys by name ("Escape", "PageUp", "A", "0", "F1"; keyNames() lists them). An unknown
    // name is reported once and reads as not pressed.
    bool getKey(const std::string& name) const;
    bool getKeyDown(const std::string& name) const;
    bool getKeyUp(const std::string& name) const;
    bool anyKey() const { return !keysHeld.empty(); }
    bool anyKeyDown() const { return !keysDown.empty(); }
    static const std::vector<std::string>& keyNames();
    static bool isKeyName(const std::string& name);

    // Pointer changes applied this frame, in the order they were injected.
    const std::vector<PointerEvent>& pointerEvents() const { return applied; }
    // Events injected and not yet applied.
    size_t pendingCount() const { return queue.size(); }

    // Applies the queued events once per frame; the UI calls it too, so the order in which the
    // systems were created does not matter.
    void beforeFrame() override;

private:
    struct Queued {
        enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, ReleaseAll };
        Kind kind;
        int id = 0;
        Vec2 position;
        int button = 0;
        std::string key;
        bool autoRelease = false;
        bool canceled = false;
    };

    bool checkPointer(const char* what, int id, Vec2 position, int button);
    bool checkKey(const char* what, const std::string& name);
    void apply(const Queued& e, std::vector<Queued>& deferred, std::set<int>& deferredFingers);
    void applyTouch(const Queued& e, std::vector<Queued>& deferred, std::set<int>& deferredFingers);
    void applyMouse(const Queued& e);
    Touch* findTouch(int fingerId);
    bool knownKey(const std::string& name) const;
    void warn(const std::string& text) { world.log().warning("input: " + text); }

    World& world;
    std::vector<Queued> queue;
    std::vector<Queued> carried;  // from the previous frame: deferred finger ends, key releases
    std::vector<PointerEvent> applied;
    int64_t appliedFrame = -1;

    std::vector<Touch> touchList;
    Vec2 mousePos;
    bool buttonsHeld[kMouseButtons] = {};
    bool buttonsDown[kMouseButtons] = {};
    bool buttonsUp[kMouseButtons] = {};
    std::set<std::string> keysHeld, keysDown, keysUp;
    mutable std::set<std::string> reportedNames;
};

}  // namespace engine
