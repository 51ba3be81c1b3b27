#include "flow/LevelId_Text.h"

#include "shared/GameData.h"

void LevelId_Text::reflect(engine::Reflector& r) {
    r.field("offset", offset);
    r.field("PreString", PreString);
    r.field("txt", txt);
}

std::string LevelId_Text::Format(const std::string& preString, int visibleLevelId, int offset) {
    // Worked out wide: a stored count at its limit shows as the next number, never wraps.
    long long n = static_cast<long long>(visibleLevelId) + offset + 1;
    return preString + (n <= 9 ? "0" : "") + std::to_string(n);
}

void LevelId_Text::onEnable() {
    if (!txt) txt = object().getComponent<engine::Text>();
    if (txt) txt->text = Format(PreString, GameData::VisibleLevelId(), offset);
}

void LevelId_Text2::reflect(engine::Reflector& r) {
    r.field("offset", offset);
    r.field("txt", txt);
}

std::string LevelId_Text2::Format(int visibleLevelId, int offset) {
    // Worked out wide: a stored count at its limit shows as the next number, never wraps.
    long long n = static_cast<long long>(visibleLevelId) + offset + 1;
    return (n > 9 ? "Level " : "Level 0") + std::to_string(n) + " Completed";
}

void LevelId_Text2::onEnable() {
    if (!txt) txt = object().getComponent<engine::Text>();
    if (txt) txt->text = Format(GameData::VisibleLevelId(), offset);
}
