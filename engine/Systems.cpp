// The engine's systems, in the one sequence every world makes them and every stage calls them.
#include "engine/Ads.h"
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace engine {

// Within a stage, the systems that take part in it run in this order:
//   beforeFrame:   Platform (the fake wall clock follows game time), Input (this frame's events),
//                  UISystem (routes the pointer events), AdNetworks (ad countdowns), AudioSystem
//   physicsStep:   PhysicsSystem
//   afterRoutines: AnimatorSystem, then TweenSystem (a tween sets a value after the animator posed it)
//   endOfFrame:    Resources (async requests complete), SceneManager (scene switches), CameraBrain
// A system that others use when they are made comes before them (Resources before SceneManager,
// Input before UISystem).
void World::installSystems() {
    install<Resources>();
    install<Platform>();
    install<Services>();
    install<Input>();
    install<UISystem>();
    install<RenderSystem>();
    install<AdNetworks>();
    install<AudioSystem>();
    install<SceneManager>();
    install<PhysicsSystem>();
    install<AnimatorSystem>();
    install<TweenSystem>();
    install<CameraBrain>();
}

}  // namespace engine
