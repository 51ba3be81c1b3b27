// Small steps every outfit applier shares (the running bride, her copy on the redress screen and the
// shop's dummy): hiding a category, finding a piece's renderer, painting it, reading a stored look
// safely and taking a smell off a piece.
#pragma once

#include <string>
#include <vector>

#include "appearance/OutfitApplier.h"
#include "engine/Render.h"
#include "shared/SharedTypes.h"

namespace engine {
class Log;
class Object;
}  // namespace engine

namespace outfit {

using MakeOver = OutfitRecords::MakeOver;
using MakeOver2 = OutfitRecords::MakeOver2;

template <class List>
int count(const List& list) {
    return static_cast<int>(list.size());
}

void hideAll(const std::vector<MakeOver>& list);
void hideAllShoes(const std::vector<MakeOver2>& list);
engine::Renderer* rendererOf(engine::Object& piece);
// Own copies keep the piece painted after the item that lent the material is gone.
void paint(engine::Renderer& r, engine::Material* mat);
void copyMainTexture(engine::Renderer& r, const engine::Material& from);
// The variant k of a list, or null outside it.
engine::Material* variant(const std::vector<engine::Ref<engine::Material>>& mats, int k);
// A stored variant number read back: a number the list no longer covers (a shortened list, a
// damaged store, a variant kept from another item) shows the first variant and is logged, so a
// level or the shop never starts in a look nobody chose.
engine::Material* storedVariant(const std::vector<engine::Ref<engine::Material>>& mats, int k, const std::string& key,
                                engine::Log& log);
// Takes an existing smell effect off the piece; true when there was one.
bool removeSmell(engine::Object& piece);
// Leaves a smell effect on the piece, scaled and raised on the piece's vertical axis.
void addSmell(engine::Object& piece, ParticleType type, float scale, float raise);
// Shows body piece `index` (clamped) painted with the skin colour saved as "BodyMat".
// Shows the body piece of `index` in the stored skin; every other part of `character` drawn in one
// of the skins (her arms, face and neck) takes the same one.
void wearBodyColor(const std::vector<MakeOver>& list, int index, engine::Object& character);
// Hides every pair and shows pair i (1-based; 0 is barefoot) in the given look; returns the part
// a smell goes on, null when barefoot.
engine::Object* wearShoes(const std::vector<MakeOver2>& shoes, int i, engine::Material* mat);

}  // namespace outfit
