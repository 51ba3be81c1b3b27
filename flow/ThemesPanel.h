// The theme offers of the gameplay scene: the Indian and Chinese offers with their rewarded ads,
// the introduction pop-ups at the third and sixth level, and the card that first leads to the
// dress shop. Its flag tells the next level-complete continue to open the dress shop.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/UI.h"

class ThemesPanel : public engine::Component {
public:
    static bool ToShop;

    engine::Ref<engine::Object> IndianTheme, ChineseTheme, Shine, IndianPop, ChinesePop, Pop2;
    engine::Ref<engine::UIImage> FreeSp;
    std::vector<engine::Ref<engine::Object>> PopToClose;

    void reflect(engine::Reflector& r) override;
    void start() override;
    // The introductions belong to the menu: starting the run puts them away.
    void update() override;

    void Theme_Click(const std::string& themeName);
    void PlayTheme_Directly(const std::string& themeName);
    void ThemeReward(const std::string& themeName);
    // Content closes a pop-up through its transform's SetActive; this is the same for code.
    void Close_ThemePopup(engine::Object* obj);
    void CardClose();
    void PanelClose();

    // What both theme panels do when an offer is pressed: the theme's flag is stored at once,
    // before any ad result. True for a theme name the panels know.
    static bool TakeOffer(const std::string& themeName);
    // The offer's rewarded request, through the caller on its offer object.
    static void RequestOffer(engine::Object* offer);
    // The chosen theme plays from the next load of the scene.
    static void PlayTheme(engine::World& world, const std::string& themeName);
};
