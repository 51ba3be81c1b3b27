/*
 * Keeps the confidence display above the player and refreshes it every frame. At start it copies
 * the word list from the current level and picks one of two bar designs by the ending type; if the
 * level can't be found, it reports that and disables itself. Each update then reads Confidence
 * from the game manager's player and derives the position, colour, fills and word from it.
 */
#include "runner/BarOnHead.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Services.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/WorldAnchor.h"
#include "shared/GameData.h"

using namespace engine;

void BarOnHead::reflect(Reflector& r) {
    r.field("offset", offset);
    r.field("clr", clr);
    r.field("bar", bar);
    r.field("left", left);
    r.field("right", right);
    r.field("text", text);
    r.field("Bar_A", Bar_A);
    r.field("Bar_B", Bar_B);
    r.field("WordsList", WordsList);
    r.field("tempValue", tempValue);
}

// The words always come from the Default theme's level at "LevelNo", whatever the theme.
void BarOnHead::start() {
    GameManager* gm = GameManager::instane.get();
    int levelNo = GameData::LevelNo();
    LevelProperties* level = nullptr;
    if (gm && levelNo >= 0 && levelNo < static_cast<int>(gm->Scenerio1_Levels.size()))
        if (Object* root = gm->Scenerio1_Levels[static_cast<size_t>(levelNo)].get())
            level = root->getComponent<LevelProperties>();
    if (!level) {
        std::string theme = gm ? enumName(gm->SelectedTheme) : "none";
        world().system<Services>().analytics().reportError(
            "BarOnHead disabled because index was out of bounds! Theme : " + theme +
            ", LevelNo : " + std::to_string(levelNo));
        setEnabled(false);
        return;
    }
    WordsList = level->List;
    // The manager can't be null here, because a level is only ever found through it.
    SwitchBar(gm->LevelType);
}

// Confidance selects Bar_A and any other ending type selects Bar_B, so exactly one design is meant
// to be active.
void BarOnHead::SwitchBar(LevelProperties::EndingBasedOn lvlType) {
    world().log().debug(std::string("Level Type : ") + enumName(lvlType));
    bool confidence = lvlType == LevelProperties::EndingBasedOn::Confidance;
    if (Bar_A) Bar_A->setActive(confidence);
    if (Bar_B) Bar_B->setActive(!confidence);
}

std::string BarOnHead::wordFor(const std::vector<std::string>& words, float c) {
    if (words.empty()) return {};
    int last = static_cast<int>(words.size()) - 1;
    // nearbyint follows the default rounding mode, which sends halves to the even neighbour.
    float step = std::nearbyint(clamp01(c) * static_cast<float>(last));
    return words[static_cast<size_t>(std::clamp(static_cast<int>(step), 0, last))];
}

void BarOnHead::update() {
    GameManager* gm = GameManager::instane.get();
    if (!gm || !gm->Player) return;
    float c = gm->Player->Confidence;

    // The world position has to be set anew each frame before followOnScreen, which reads it as
    // the point to show and then moves this same object.
    transform().setPosition(gm->Player->transform().position() + offset);
    if (gm->UICamera) transform().setRotation(gm->UICamera->transform().rotation());
    followOnScreen();

    Color colour = clr.evaluate(c);
    if (bar) {
        bar->setFillAmount(c);
        bar->color = colour;
    }
    if (left) left->color = colour;
    if (right) right->color = colour;

    // Maps 0..1 to -1..1 with the middle at 0: c = 0.75 gives 0.5 and half fills the right side, c
    // = 0.25 gives -0.5 and half fills the left.
    tempValue = 2 * c - 1;
    // The word changes only while the player can move; the bars keep following confidence
    // regardless.
    if (gm->CanMove && !WordsList.empty() && text) text->text = wordFor(WordsList, c);

    if (tempValue >= 0) {
        if (right) right->setFillAmount(tempValue);
        if (left) left->setFillAmount(0);
    } else {
        if (right) right->setFillAmount(0);
        if (left) left->setFillAmount(-tempValue);
    }
}

// The interface is drawn flat over the view, so the bar is moved to where its place above her head
// shows on screen.
void BarOnHead::followOnScreen() { placeOverWorldPoint(object(), transform().position()); }
