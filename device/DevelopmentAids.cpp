/*
 * Holds independent helpers that share no state, apart from the worker and controller pair. A
 * worker enters itself in the list of the controller on its parent object, and the controller
 * starts waiting workers one after another. A finished worker deactivates its own object, which
 * takes it off the list and lets the next one begin.
 */
#include "device/DevelopmentAids.h"

#include <algorithm>
#include <cmath>

#include "engine/Device.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;

void TestScript::reflect(Reflector& r) {
    r.field("label", label);
    r.field("shaderName", shaderName);
    r.field("ramInput", ramInput);
    r.field("ramOutput", ramOutput);
    r.operation("GetNatureTrees", this, &TestScript::GetNatureTrees);
    r.operation("Test", this, &TestScript::Test);
}

std::string TestScript::letter() const { return GameData::LevelNo() != 0 ? "B" : "A"; }

void TestScript::show(const std::string& text) {
    if (!label) label = object().getComponent<Text>();
    if (label) label->text = text;
}

void TestScript::start() {
    show("Last Value : " + letter());
    startRoutine(Probe());
}

Routine TestScript::Probe() {
    // The first check comes six seconds after start, this wait plus the one in the loop, and then
    // one follows each second until the configuration is ready.
    co_await wait(5);
    show("Going to fecth new Value...");
    while (true) {
        co_await wait(1);
        if (world().system<Services>().remoteConfig().ready()) {
            show("Value Fetched : " + letter());
            world().system<Platform>().showToast("Level Config : " + std::to_string(GameData::LevelNo()));
            co_return;
        }
        show("Fetching...");
    }
}

void TestScript::GetNatureTrees() {
    if (shaderName.empty()) {
        world().log().error("Wrong Shader!");
        return;
    }
    world().log().debug("Shader Found!");
    trees.clear();
    for (ParticleSystem* p : object().getComponentsInChildren<ParticleSystem>(true)) {
        Renderer* renderer = p->object().getComponent<Renderer>();
        Material* m = renderer ? renderer->sharedMaterial() : nullptr;
        // A match on either the renderer's shared material or the particle system's own material
        // is enough.
        if ((m && m->shader == shaderName) || (p->material && p->material->shader == shaderName)) trees.emplace_back(p);
    }
}

// Rounds up to whole units of 1024: an input of 3000 gives 3.
void TestScript::Test() { ramOutput = static_cast<int>(std::ceil(ramInput / 1024.0f)); }

// Draws a number below the sum and walks the list, taking off each weight passed. With weights 2,
// 3, 5 and a random value of 0.45, r is 4; it is not below 2, becomes 2, and is below 3, so index
// 1 is chosen. Weights are expected not to be negative.
int Probability::Choose(World& world, const std::vector<int>& probs) {
    int sum = 0;
    for (int p : probs) sum += p;
    int r = static_cast<int>(world.random().value() * static_cast<float>(sum));
    for (size_t i = 0; i < probs.size(); ++i) {
        if (r < probs[i]) return static_cast<int>(i);
        r -= probs[i];
    }
    // Reached when no weight was above r: a list of zeros gives its last index, and an empty list
    // gives -1.
    return static_cast<int>(probs.size()) - 1;
}

void Probability::reflect(Reflector& r) {
    r.field("Array", Array);
    r.operation("GetValue", this, &Probability::GetValue);
}

void Probability::GetValue() {
    int i = Choose(world(), Array);
    if (i < 0) {
        world().log().warning("Probability on \"" + object().path() + "\": Array is empty, nothing to choose");
        return;
    }
    world().log().debug(std::to_string(i) + " : " + std::to_string(Array[static_cast<size_t>(i)]));
}

const std::vector<std::pair<worker::Status, const char*>>& engine::EnumNames<worker::Status>::list() {
    static const std::vector<std::pair<worker::Status, const char*>> names{
        {worker::Status::waiting, "waiting"},
        {worker::Status::Working, "Working"},
        {worker::Status::Ready, "Ready"},
    };
    return names;
}

void worker::reflect(Reflector& r) {
    r.field("TaskName", TaskName);
    r.field("status", status);
    r.operation("DoWork", this, &worker::DoWork);
}

void worker::onEnable() {
    Object* parent = object().parent();
    controller* c = parent ? parent->getComponent<controller>() : nullptr;
    if (!c) return;
    owner = c;
    // A worker that had finished goes back in the queue when its object is enabled again.
    status = Status::waiting;
    if (std::find(c->workers.begin(), c->workers.end(), Ref<worker>(this)) == c->workers.end())
        c->workers.emplace_back(this);
}

void worker::onDisable() {
    // Goes through the stored owner, so the entry is removed from the list it was added to even if
    // the parent has changed since.
    if (controller* c = owner.get()) std::erase(c->workers, Ref<worker>(this));
    owner.reset();
}

void worker::DoWork() {
    status = Status::Working;
    startRoutine(Work());
}

Routine worker::Work() {
    double until = world().time().time() + kWorkSeconds;
    while (world().time().time() < until) {
        world().log().debug(TaskName);
        co_await nextFrame();
    }
    // Set before deactivating, because that step leads to onDisable, which drops this worker from
    // the controller's list.
    status = Status::Ready;
    object().setActive(false);
}

void controller::update() {
    // Dead handles go first, as both loops below use each entry without testing it.
    std::erase_if(workers, [](const Ref<worker>& w) { return !w; });
    // One working entry holds back all the others; otherwise the first waiting one in list order
    // starts, and the return keeps it to one.
    for (auto& w : workers)
        if (w->status == worker::Status::Working) return;
    for (auto& w : workers)
        if (w->status == worker::Status::waiting) {
            w->DoWork();
            return;
        }
}
