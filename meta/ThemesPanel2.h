// The lighter theme panel of the menu: the Indian offer alone, and the Chinese one beside it once
// the player has come far enough and has taken the Chinese theme before.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Reflect.h"

class ThemesPanel2 : public engine::Component {
public:
    engine::Ref<engine::Object> IndianTheme, ChineseTheme;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void Theme_Click(const std::string& themeName);
    void ThemeReward(const std::string& themeName);
};
