/*
 * Keeps a text label in step with a stored number. Enabling writes the value at once and starts
 * the interpolater from it; each fixed step then moves the interpolater toward the stored value.
 * While it moves, show rewrites the label from GameData, not from the interpolater's intermediate
 * value. coinUpdate is the writing side and passes its value to both the coin and the score entry.
 */
#include "device/UIUpdate.h"

#include <cstdlib>
#include <string>

#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "shared/GameData.h"

using namespace engine;

int UIUpdate::oldvalue = 0;
int UIUpdate::oldScore = 0;
static const engine::StaticReset resetOldValue([] {
    UIUpdate::oldvalue = 0;
    UIUpdate::oldScore = 0;
});

const std::vector<std::pair<UIUpdate::textEnum, const char*>>& engine::EnumNames<UIUpdate::textEnum>::list() {
    static const std::vector<std::pair<UIUpdate::textEnum, const char*>> names{
        {UIUpdate::textEnum::coins, "coins"},
        {UIUpdate::textEnum::Score, "Score"},
    };
    return names;
}

void UIUpdate::reflect(Reflector& r) {
    r.field("TextType", TextType);
    r.field("Text", Text);
    r.field("shouldUpdate", shouldUpdate);
}

int UIUpdate::current() const { return TextType == textEnum::Score ? GameData::Score() : GameData::Coins(); }

void UIUpdate::show() {
    // Looked up on the same object when content assigns no label; with neither, nothing is
    // written.
    if (!Text) Text = object().getComponent<engine::Text>();
    if (Text) Text->text = std::to_string(current());
}

void UIUpdate::onEnable() {
    oldScore = 0;
    if (TextType != textEnum::coins && TextType != textEnum::Score) return;
    show();
    interpolater = ValueInterpolater(static_cast<float>(current()), 1);
}

void UIUpdate::fixedUpdate() {
    if (!shouldUpdate) return;
    // Stays false unless Execute reports a change, so idle steps do not rebuild the string.
    bool moved = false;
    interpolater.Execute(static_cast<float>(current()), moved);
    if (moved) show();
}

void UIUpdate::coinUpdate(int value) {
    GameData::Coins(value);
    GameData::Score(value);
    // Its own counter already showing something: remember what the label said as the starting value.
    if (interpolater.m_value != 0 && Text) oldvalue = std::atoi(Text->text.c_str());
}
