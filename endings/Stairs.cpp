/*
 * Colours, labels and sinks a flight of steps, working from the records in Data. Starting the
 * component tints the steps; Fold starts a routine that notes their current heights, then lowers
 * them frame by frame. The two label tools change no step.
 */
#include "endings/Stairs.h"

#include <exception>
#include <sstream>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"

using namespace engine;

namespace {
// The unclimbed steps sink to just below her feet; the last one stays level with the floor she is on.
constexpr float kBelowFeet = 0.15f;
// FoldStairs uses the elapsed seconds directly as its progress fraction, so the two agree only
// while this is 1; at 0.5 the steps would stop about halfway.
constexpr float kFoldSeconds = 1.0f;
}  // namespace

void Stairs::stairsData::reflect(Reflector& r) {
    r.field("obj", obj);
    r.field("_color", _color);
    r.field("txt", txt);
    r.field("InitHeight", InitHeight);
}

void Stairs::reflect(Reflector& r) {
    r.field("Data", Data);
    r.field("StairsPath", StairsPath);
}

void Stairs::start() { Apply(); }

void Stairs::Apply() {
    // Written as i + 1 because size() - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < Data.size(); ++i) {
        try {
            Object* step = Data[i].obj.get();
            Renderer* renderer = step ? step->getComponent<Renderer>() : nullptr;
            Material* material = renderer ? renderer->material() : nullptr;
            if (!material) throw std::runtime_error("step " + std::to_string(i) + " has no material to colour");
            material->color = Data[i]._color;
        } catch (const std::exception& e) {
            world().log().debug(std::string("Error ") + e.what());
            // The first step that fails ends the colouring, so the steps after it keep the colour
            // they had.
            return;
        }
    }
}

void Stairs::Fold(float height) { startRoutine(FoldStairs(height)); }

Routine Stairs::FoldStairs(float height) {
    height -= kBelowFeet;
    for (stairsData& d : Data)
        if (d.obj) d.InitHeight = d.obj->transform().position().y;
    float t = 0;
    while (true) {
        t += world().time().deltaTime();
        float k = clamp01(t);
        for (size_t i = 0; i < Data.size(); ++i) {
            Object* step = Data[i].obj.get();
            if (!step || !(Data[i].InitHeight > height)) continue;
            // With a height of 5 the steps sink to 4.85 and the last one to 5; a step that began
            // at 7 is at 5.925 halfway.
            float target = i + 1 == Data.size() ? height + kBelowFeet : height;
            Vec3 p = step->transform().position();
            p.y = Data[i].InitHeight + (target - Data[i].InitHeight) * k;
            step->transform().setPosition(p);
        }
        if (t >= kFoldSeconds) co_return;
        co_await nextFrame();
    }
}

void Stairs::Copy() {
    if (Data.empty() || !Data[0].txt) return;
    Transform& first = Data[0].txt->transform();
    for (stairsData& d : Data)
        if (d.txt) {
            d.txt->transform().setLocalPosition(first.localPosition());
            d.txt->transform().setLocalScale(first.localScale());
        }
}

void Stairs::multiplaytxt() {
    for (size_t i = 0; i < Data.size(); ++i) {
        if (!Data[i].txt) continue;
        std::ostringstream label;
        // Step 1 reads X 1.1 and step 10 reads X 2, since the stream drops trailing zeros.
        label << "X " << 1.0 + 0.1 * static_cast<double>(i);
        Data[i].txt->text = label.str();
    }
}
