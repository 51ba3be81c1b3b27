// Development aids that ship with the game but belong to no game flow: a remote-configuration
// probe label, a weighted random choice, a one-at-a-time task runner, and two markers.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class TestScript : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    std::string shaderName = "Standard";
    std::vector<engine::Ref<engine::ParticleSystem>> trees;
    float ramInput = 0;
    int ramOutput = 0;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void GetNatureTrees();
    void Test();

private:
    engine::Routine Probe();
    std::string letter() const;
    void show(const std::string& text);
};

class Probability : public engine::Component {
public:
    std::vector<int> Array;

    // A weighted choice: index i comes up with weight probs[i]. An empty list gives -1, which no
    // caller may use as an index.
    static int Choose(engine::World& world, const std::vector<int>& probs);

    void reflect(engine::Reflector& r) override;
    void GetValue();
};

class controller;

class worker : public engine::Component {
public:
    enum class Status { waiting, Working, Ready };

    std::string TaskName;
    Status status = Status::waiting;

    static constexpr float kWorkSeconds = 2.0f;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDisable() override;
    void DoWork();

private:
    engine::Routine Work();
    engine::Ref<controller> owner;
};

class controller : public engine::Component {
public:
    std::vector<engine::Ref<worker>> workers;

    void update() override;
};

// Markers without behaviour, kept so content that names them still loads.
class RotateUIawd : public engine::Component {};
class Meshrender_Off : public engine::Component {};

template <>
struct engine::EnumNames<worker::Status> {
    static const std::vector<std::pair<worker::Status, const char*>>& list();
};
