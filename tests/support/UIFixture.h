// The engine's UI tests' fixture: a world with one canvas, elements placed by their bottom-left
// corner, pictures, buttons, taps, and a recorder of the pointer events an element gets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace test_support {

using namespace engine;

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

class UIFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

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

}  // namespace test_support
