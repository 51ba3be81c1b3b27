/*
 * Dresses the redress copy with the same base as the bride, adding a crown row and shared skin
 * memory. Crown changes hide the whole row before showing one, and the number is kept in a static
 * for a later restore. Only the skin is written back to the bride's memory; other pieces stay in
 * the copy's own.
 */
#include "appearance/UpdateReDress.h"

#include <algorithm>

#include "appearance/OutfitPieces.h"
#include "appearance/UpdateDress.h"
#include "appearance/UpdateDressShop.h"
#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "flow/GameManager.h"

using namespace engine;
using namespace outfit;

static const StaticReset resetMirrorStatics(&UpdateReDress::ResetStatics);

void UpdateReDress::reflect(Reflector& r) {
    reflectPieces(r);
    r.field("Crown", Crown);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("chineseHair", chineseHair);
    r.field("FatCurve", FatCurve);
}

void UpdateReDress::alsoRemember(Piece piece, int index, Material* mat) {
    if (piece == Piece::BodyColor) UpdateDress::Remember(piece, index, mat);
}

void UpdateReDress::Update_Crown(int index) {
    for (auto& c : Crown)
        if (c) c->setActive(false);
    int i = std::clamp(index, 0, count(Crown));
    // With four crowns, 7 is clamped to 4 and shows Crown[3]; an empty row gives 0 and indexes
    // nothing.
    if (i >= 1 && Crown[static_cast<size_t>(i - 1)]) Crown[static_cast<size_t>(i - 1)]->setActive(true);
    CrownIndex = i;
}

void UpdateReDress::AutoDress() {
    Update_BodyColor(0, nullptr);
    GameManager* gm = GameManager::instane.get();
    dressAtRandom(gm && gm->LevelType == LevelProperties::EndingBasedOn::Fat);
}

// A true result takes the shop's crown number, false the copy's own; either is then clamped and
// stored as the copy's.
void UpdateReDress::loadPrevious() { Update_Crown(restorePrevious() ? UpdateDressShop::CrownIndex : CrownIndex); }
