/*
 * Spawns effects from a table of prefabs by kind. A spawn copies the prefab, announces it, places
 * it, activates it and plays its systems, then may start a routine that removes it later.
 */
#include "device/ParticleManager.h"

#include "engine/StaticReset.h"

#include "engine/Device.h"
#include "engine/World.h"

using namespace engine;

Ref<ParticleManager> ParticleManager::Instance;
UIEvent<Object*> ParticleManager::SmellSpawned;
static const StaticReset resetSmellListeners([] { ParticleManager::SmellSpawned.removeAllListeners(); });

void ParticleManager::reflect(Reflector& r) { r.field("particleData", particleData); }

void ParticleManager::awake() {
    // The first manager to wake keeps the role while it lives.
    if (!Instance) Instance = this;
}

void ParticleManager::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}

Object* ParticleManager::spawnParticles(ParticleType type, Vec3 Pos, Vec3 rot, Transform* parent) {
    const ParticleClass* entry = nullptr;
    for (auto& p : particleData)
        if (p.Type == type) {
            // If a kind is listed twice, the first entry is used.
            entry = &p;
            break;
        }
    if (!entry || !entry->Particle) return nullptr;
    Object* copy = instantiate(*entry->Particle, &object());
    if (!copy) return nullptr;
    world().system<Platform>().events().add("particle", {{"type", enumName(type)}});
    // Listeners receive the copy before it is parented, placed or activated here.
    if (type == ParticleType::SmellClouds || type == ParticleType::SmellCloudsTrail) SmellSpawned.invoke(copy);
    if (parent) copy->setParent(&parent->object(), true);
    if (!(Pos == Vec3::zero())) copy->transform().setPosition(Pos);
    if (!(rot == Vec3::zero())) copy->transform().setEulerAngles(rot);
    copy->setActive(true);
    auto systems = copy->getComponentsInChildren<ParticleSystem>(true);
    m_RootParticle = systems.empty() ? nullptr : systems.front();
    for (auto* s : systems) s->play();
    // These three kinds and looping effects are not removed here; another with a duration of 1.5
    // goes after 3.5 seconds.
    bool kept = type == ParticleType::ThumbUp || type == ParticleType::ThumbDown || type == ParticleType::Hearts;
    if (!kept && m_RootParticle && !m_RootParticle->looping)
        startRoutine(RemoveAfter(copy, m_RootParticle->duration + 2));
    return copy;
}

Routine ParticleManager::RemoveAfter(Ref<Object> copy, float seconds) {
    co_await wait(seconds);
    // The copy may have been destroyed during the wait, so the handle is tested first.
    if (copy) world().destroy(copy.get());
}
