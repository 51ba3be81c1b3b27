// Fixed-interface benchmark, compared with other engines: a runner steers down a 2,000-unit track
// and picks up items through trigger contacts, all through the engine's normal frame loop.
//   track_anchor --items=N --frames=F    (defaults 5000 and 3000)
// prints one line: items=N frames=F picked=P usec_per_frame=U
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/Physics.h"

namespace {

using namespace engine;

// A pickup that counts itself when the runner touches it and then leaves play. Both pointers are
// used unchecked, so they must be set before the first step.
class Item : public Component {
public:
    // Points at the one counter in main that the items share.
    int64_t* picked = nullptr;
    Collider* box = nullptr;

    void onTriggerEnter(Collider& other) override {
        // The match is by exact name, so renaming the runner object in main would leave the picked
        // count at 0.
        if (other.object().name != "Runner") return;
        object().setActive(false);
        box->setEnabled(false);
        ++*picked;
    }
};

// Drives the runner from the physics step, not the frame, and counts those steps so that main can
// check them against the frames.
class Steering : public Component {
public:
    Rigidbody* body = nullptr;
    int64_t steps = 0;

    void fixedUpdate() override {
        ++steps;
        float x = transform().position().x;
        float sway = static_cast<float>(std::sin(0.05 * static_cast<double>(steps))) * 1.2f;
        // Sideways speed is five times the gap to the sway target, closing about a tenth of it in
        // a 0.02 s step. Forward speed 30 covers 0.6 units a step.
        body->setVelocity({(sway - x) * 5.0f, 0, 30});
    }
};

int usage(const std::string& problem) {
    std::fprintf(stderr, "track_anchor: %s\nusage: track_anchor [--items=N] [--frames=F]  (N >= 0, F >= 1)\n",
                 problem.c_str());
    // Bad arguments exit with 2, which keeps them apart from the 1 for a wrong step count.
    return 2;
}

bool parseCount(std::string_view text, int64_t low, int64_t& out) {
    int64_t value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x" stops before the end and is refused, as is an empty
    // value. On failure out keeps its old value.
    if (err != std::errc() || end != text.data() + text.size() || value < low || value > 100'000'000) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t items = 5000, frames = 3000;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--items=")) {
            if (!parseCount(arg.substr(8), 0, items)) return usage("bad item count in " + std::string(arg));
        } else if (arg.starts_with("--frames=")) {
            // At least one frame is required because the total time is divided by the frame count.
            if (!parseCount(arg.substr(9), 1, frames)) return usage("bad frame count in " + std::string(arg));
        } else {
            return usage("unknown argument " + std::string(arg));
        }
    }

    World world(7);
    // Must equal the step passed to the frame loop below, so that each frame runs one physics
    // step.
    world.time().setFixedDeltaTime(0.02f);
    int64_t picked = 0;
    for (int64_t i = 0; i < items; ++i) {
        Object* o = world.createObject("Item");
        float x = static_cast<float>(world.random().range(0, 3) - 1) * 1.0f;
        // Spreads the items evenly from z = 5 to just short of 2005; with 5,000 of them the
        // spacing is 0.4 and item 2,500 lies at 1005. Zero items never reach this division.
        float z = static_cast<float>(5.0 + 2000.0 * static_cast<double>(i) / static_cast<double>(items));
        o->transform().setPosition({x, 0.5f, z});
        auto* box = o->addComponent<BoxCollider>();
        box->size = {0.8f, 1.0f, 0.4f};
        box->isTrigger = true;
        auto* item = o->addComponent<Item>();
        item->picked = &picked;
        item->box = box;
    }
    Object* runner = world.createObject("Runner");
    runner->transform().setPosition({0, 0.8f, 0});
    auto* body = runner->addComponent<Rigidbody>();
    body->useGravity = false;
    body->constraints = RigidbodyConstraints::FreezeRotation;
    auto* capsule = runner->addComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.0f;
    auto* steering = runner->addComponent<Steering>();
    steering->body = body;

    auto begin = std::chrono::steady_clock::now();
    // The default 3,000 frames take the runner about 1,800 units. Beyond roughly 3,340 frames it
    // has passed the last item, and the rest of the average is empty track.
    for (int64_t f = 0; f < frames; ++f) world.step(0.02f);
    auto end = std::chrono::steady_clock::now();

    // A mismatch would make the time per frame cover a different amount of physics, so no figure
    // is printed.
    if (steering->steps != frames) {
        std::fprintf(stderr, "track_anchor: expected one physics step per frame, ran %lld in %lld frames\n",
                     static_cast<long long>(steering->steps), static_cast<long long>(frames));
        return 1;
    }
    double usec = std::chrono::duration<double, std::micro>(end - begin).count() / static_cast<double>(frames);
    std::printf("items=%lld frames=%lld picked=%lld usec_per_frame=%.2f\n", static_cast<long long>(items),
                static_cast<long long>(frames), static_cast<long long>(picked), usec);
    return 0;
}
