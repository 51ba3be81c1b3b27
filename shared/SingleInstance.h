// The managers that live once for the whole run (sound, ads, the frame-time display): the first
// one awake becomes the instance and is kept across scene loads; a later copy, which a scene
// loaded again brings along, removes its own object.
#pragma once

#include "engine/Component.h"
#include "engine/World.h"

// True when `self` is now the instance; false when another one already was and `self`'s object is
// on its way out.
template <class T>
bool keepSingleInstance(T& self, engine::Ref<T>& instance) {
    if (instance && instance.get() != &self) {
        self.world().destroy(&self.object());
        return false;
    }
    instance = &self;
    self.world().dontDestroyOnLoad(&self.object());
    return true;
}
