#include "appearance/UpdateReDress.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "appearance/OutfitPieces.h"
#include "device/ParticleManager.h"
#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "shared/GameData.h"

using namespace engine;
using namespace outfit;

int UpdateReDress::dressIndex = 0;
int UpdateReDress::hairsIndex = 0;
int UpdateReDress::shoesIndex = 0;
int UpdateReDress::bouquetIndex = 0;
int UpdateReDress::CrownIndex = 0;
int UpdateReDress::BodyColorIndex = 0;
int UpdateReDress::chineseCrownIndex = 0;
Ref<Material> UpdateReDress::dressMat;
Ref<Material> UpdateReDress::hairsMat;
Ref<Material> UpdateReDress::shoesMat;
Ref<Material> UpdateReDress::BodyColorMat;

namespace {

constexpr float kDressDelay = 0.15f;

}  // namespace

void UpdateReDress::ResetStatics() {
    dressIndex = hairsIndex = shoesIndex = bouquetIndex = CrownIndex = BodyColorIndex = chineseCrownIndex = 0;
    dressMat = hairsMat = shoesMat = BodyColorMat = nullptr;
}
static const StaticReset resetMirrorStatics(&UpdateReDress::ResetStatics);

void UpdateReDress::reflect(Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("Bouquet", Bouquet);
    r.field("BodyColor", BodyColor);
    r.field("ChineseDress", ChineseDress);
    r.field("Chinese_Crown", Chinese_Crown);
    r.field("shoes", shoes);
    r.field("Crown", Crown);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("chineseHair", chineseHair);
    r.field("FatCurve", FatCurve);
}

// The Chinese pieces keep their stains on the copy as on the bride.
void UpdateReDress::addSmellTrail(Object& piece, float Score, ParticleType type, float scale, float raise) {
    if (removeSmell(piece) || Score >= 0 || Splash::LowEnd) return;
    addSmell(piece, type, scale, raise);
}

void UpdateReDress::wearDress(DressKind kind, int index, Ref<Material> mat, float Score) {
    std::vector<MakeOverW>& list = kind == DressKind::Chinese ? ChineseDress : Dress;
    if (list.empty()) return;
    hideAll(list);
    int i = std::clamp(kind == DressKind::Indian ? UpdateDress::kIndianDress : index, 0, count(list) - 1);
    Object* piece = list[static_cast<size_t>(i)].Object.get();
    if (!piece) return;
    piece->setActive(true);
    Renderer* r = rendererOf(*piece);
    if (kind == DressKind::Indian && !r)
        throw std::runtime_error("the Indian dress \"" + piece->name + "\" of the redress copy has no renderer");
    if (kind != DressKind::Chinese && r && mat) copyMainTexture(*r, *mat);
    if (kind == DressKind::Chinese)
        addSmellTrail(*piece, Score, ParticleType::SmellClouds, 1, 0);
    else
        removeSmell(*piece);
}

void UpdateReDress::deferDress(DressKind kind, int index, Material* mat, float Score) {
    GameManager* gm = GameManager::instane.get();
    if (!gm) throw std::runtime_error("no GameManager to time the dress change");
    Ref<Material> m(mat);
    gm->Delay(whileAlive(this, [this, kind, index, m, Score] { wearDress(kind, index, m, Score); }),
              Score != 0 ? kDressDelay : 0.0f);
}

void UpdateReDress::Update_Dress(int index, Material* mat, float Score) {
    try {
        deferDress(DressKind::Default, index, mat, Score);
        dressIndex = index;
        dressMat = mat;
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateReDress::Update_ChineseDress(int index, float Score) {
    try {
        deferDress(DressKind::Chinese, index, nullptr, Score);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateReDress::Update_IndianDress(Material* mat, float Score) {
    try {
        deferDress(DressKind::Indian, UpdateDress::kIndianDress, mat, Score);
        dressIndex = UpdateDress::kIndianDress;
        dressMat = mat;
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateReDress::Update_Hairs(int index, float, Material* mat) {
    if (Hairs.empty()) return;
    hideAll(Hairs);
    int i = std::clamp(index, 0, count(Hairs) - 1);
    if (Object* piece = Hairs[static_cast<size_t>(i)].Object.get()) {
        piece->setActive(true);
        if (chineseHair && chineseHair.get() != piece) chineseHair->setActive(false);
        if (Renderer* r = rendererOf(*piece); r && mat) paint(*r, mat);
        removeSmell(*piece);
    }
    hairsIndex = i;
    hairsMat = mat;
}

void UpdateReDress::Update_Shoes(int index, float, Material* mat, bool) {
    int i = std::clamp(index, 0, count(shoes));
    if (Object* anchor = wearShoes(shoes, i, mat)) removeSmell(*anchor);
    shoesIndex = i;
    shoesMat = mat;
}

void UpdateReDress::Update_bouquet(int index, float) {
    if (Bouquet.empty()) return;
    hideAll(Bouquet);
    int i = std::clamp(index, 1, count(Bouquet));
    if (Object* piece = Bouquet[static_cast<size_t>(i - 1)].Object.get()) {
        piece->setActive(true);
        removeSmell(*piece);
    }
    bouquetIndex = i;
}

void UpdateReDress::Update_ChineseCrown(int index, float Score) {
    if (Chinese_Crown.empty()) return;
    hideAll(Chinese_Crown);
    int i = std::clamp(index, 1, count(Chinese_Crown));
    if (Object* piece = Chinese_Crown[static_cast<size_t>(i - 1)].Object.get()) {
        piece->setActive(true);
        addSmellTrail(*piece, Score, ParticleType::SmellCloudsTrail, 0.5f, 0.5f);
    }
    chineseCrownIndex = i;
}

void UpdateReDress::wearBodyColor(int index) { outfit::wearBodyColor(BodyColor, index); }

void UpdateReDress::Update_BodyColor(int index, Material* mat) {
    if (GameManager* gm = GameManager::instane.get())
        gm->Delay(whileAlive(this, [this, index] { wearBodyColor(index); }), 0.0f);
    else
        wearBodyColor(index);
    BodyColorIndex = UpdateDress::BodyColorIndex = index;
    BodyColorMat = UpdateDress::BodyColorMat = mat;
}

void UpdateReDress::ChineseUpdate() {
    Update_ChineseDress(0, 0);
    Update_BodyColor(0, nullptr);
    hideAll(Hairs);
    if (chineseHair) chineseHair->setActive(true);
    // The Chinese dress replaces the Default one, as on the bride.
    if (GameManager* gm = GameManager::instane.get()) gm->Delay(whileAlive(this, [this] { hideAll(Dress); }), 0.0f);
}

void UpdateReDress::IndianUpdate() {
    Material* mat =
        count(Dress) > UpdateDress::kIndianDress ? variant(Dress[UpdateDress::kIndianDress].cleanMat, 0) : nullptr;
    Update_IndianDress(mat, 0);
    Update_BodyColor(0, nullptr);
}

void UpdateReDress::Update_Crown(int index) {
    for (auto& c : Crown)
        if (c) c->setActive(false);
    int i = std::clamp(index, 0, count(Crown));
    if (i >= 1 && Crown[static_cast<size_t>(i - 1)]) Crown[static_cast<size_t>(i - 1)]->setActive(true);
    CrownIndex = i;
}
