// Level-number labels: write the number shown to the player once, when the label is enabled.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class LevelId_Text : public engine::Component {
public:
    int offset = 0;
    std::string PreString = "Level ";
    engine::Ref<engine::Text> txt;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    static std::string Format(const std::string& preString, int visibleLevelId, int offset);
};

class LevelId_Text2 : public engine::Component {
public:
    int offset = 0;
    engine::Ref<engine::Text> txt;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    static std::string Format(int visibleLevelId, int offset);
};
