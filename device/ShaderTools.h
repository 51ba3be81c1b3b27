// Material and shader tools. Two authoring aids run on demand from `aisle tool shaders`: one lists
// the materials under an object and moves those on one shader to a cheaper one, the other records
// the shader variants a scene needs so they can be prepared before play. The colour-channel filter
// draws the rendered picture through a material whose keywords keep or drop each channel.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

// The shaders the project has, each with the render passes it draws in and the keywords it knows
// (content/resources/Shaders.json).
struct ShaderInfo {
    std::string name;
    std::vector<int> passes;
    std::vector<std::string> keywords;
};
const ShaderInfo* findShader(engine::World& world, const std::string& name);
// The name of a render-pass kind, 0..14.
const char* passTypeName(int pass);

class ChangeShader : public engine::Component {
public:
    std::string fromShader = "Standard";
    std::string toShader = "Mobile/Diffuse";
    std::vector<engine::Ref<engine::Material>> listMat;

    void reflect(engine::Reflector& r) override;
    void GetShadersName();
    void ConvertShader();
};

class EditShaderVarients : public engine::Component {
public:
    engine::Ref<engine::ShaderVariantCollection> VarientCollection;
    std::string ShaderName;
    std::string AllKeywords;  // separated by single spaces

    void reflect(engine::Reflector& r) override;
    void Add();
};

class Effect : public engine::Component {
public:
    engine::Ref<engine::Material> mat;
    std::vector<std::string> keywords{"ENABLE_RED_CHANNEL", "ENABLE_GREEN_CHANNEL", "ENABLE_BLUE_CHANNEL"};

    void reflect(engine::Reflector& r) override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;
};
