// Base of shared assets that content refers to by name: materials, pictures, meshes, clips,
// animator controllers. Assets are owned by the resource manager; fields hold Ref<T> to them.
#pragma once

#include <string>

#include "engine/Handle.h"

namespace engine {

class Reflector;

class AssetObject : public Trackable {
public:
    std::string name;  // the asset's path without extension, "Materials/Carpet"
    virtual const char* kind() const = 0;
    virtual void reflect(Reflector&) {}
};

}  // namespace engine
