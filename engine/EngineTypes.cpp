/*
 * Passes one registry through the registration functions of physics, animation, audio, render and
 * UI in turn, so a single call makes all five groups known to it.
 */
#include "engine/EngineTypes.h"

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/UI.h"

namespace engine {

void registerEngineTypes(TypeRegistry& types) {
    registerPhysicsTypes(types);
    registerAnimationTypes(types);
    registerAudioTypes(types);
    registerRenderTypes(types);
    registerUITypes(types);
}

}  // namespace engine
