// Cost of one physics step against the number of colliders on the track: N box triggers laid
// over 2,000 units and one body with a capsule running through them at game speed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Physics.h"

namespace {

using namespace engine;

void physicsStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world(7);
    for (int i = 0; i < n; ++i) {
        Object* item = world.createObject("Item");
        float lane = static_cast<float>(world.random().range(0, 3) - 1);
        item->transform().setPosition({lane, 0.5f, 5.0f + 2000.0f * static_cast<float>(i) / static_cast<float>(n)});
        auto* box = item->addComponent<BoxCollider>();
        box->size = {0.8f, 1.0f, 0.4f};
        box->isTrigger = true;
    }
    Object* runner = world.createObject("Runner");
    runner->transform().setPosition({0, 0.8f, 0});
    auto* body = runner->addComponent<Rigidbody>();
    body->useGravity = false;
    body->constraints = RigidbodyConstraints::FreezeRotation;
    body->setVelocity({0, 0, 30});
    auto* capsule = runner->addComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.0f;

    PhysicsSystem& physics = world.system<PhysicsSystem>();
    physics.physicsStep(0.02f);  // the first step takes in the new colliders
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        // Weave across the lanes so that items are entered and left as in play.
        body->setVelocity({static_cast<float>(std::sin(0.05 * static_cast<double>(step))) * 3.0f, 0, 30});
        physics.physicsStep(0.02f);
        if (runner->transform().position().z > 2005.0f) runner->transform().setPosition({0, 0.8f, 0});
    }
    state.SetComplexityN(n);
    state.counters["colliders"] = n;
}

BENCHMARK(physicsStep)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
