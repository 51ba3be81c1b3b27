/*
 * Sets up the two theme cards and passes their clicks on to ThemesPanel, which must accept a theme
 * name before its offer is requested.
 */
#include "meta/ThemesPanel2.h"

#include "engine/Object.h"
#include "engine/UI.h"
#include "flow/Splash.h"
#include "flow/ThemesPanel.h"
#include "shared/GameData.h"

using namespace engine;

void ThemesPanel2::reflect(Reflector& r) {
    r.field("IndianTheme", IndianTheme);
    r.field("ChineseTheme", ChineseTheme);
    r.operation("Theme_Click", this, &ThemesPanel2::Theme_Click);
    r.operation("ThemeReward", this, &ThemesPanel2::ThemeReward);
}

void ThemesPanel2::start() {
    Splash::ThemeName = "Default";
    // Both cards are left alone only from level 4 on with FreeChinese stored as non-zero. At level
    // 3, say, the Chinese card is hidden and the Indian one moves to its anchor.
    if (GameData::VisibleLevelId() >= 4 && GameData::Store().getInt("FreeChinese", 0) != 0) return;
    if (ChineseTheme) ChineseTheme->setActive(false);
    if (!IndianTheme) return;
    IndianTheme->setActive(true);
    if (auto* rect = IndianTheme->getComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
}

void ThemesPanel2::Theme_Click(const std::string& themeName) {
    if (!ThemesPanel::TakeOffer(themeName)) return;
    ThemesPanel::RequestOffer(themeName == "Indian" ? IndianTheme.get() : ChineseTheme.get());
}

void ThemesPanel2::ThemeReward(const std::string& themeName) { ThemesPanel::PlayTheme(world(), themeName); }
