/*
 * At start an item may spawn markers that reveal its score and take a look from the bride's outfit
 * lists. On contact, the collider's tag decides what happens: the player's touch applies the
 * effect for the item's type, then hides the item or disables its collider, and finally books the
 * score. Effects are handed to the outfit, the bride or the game manager, which are looked up
 * afresh at each use, so a missing one skips its effect without stopping the rest.
 */
#include "runner/Pickable.h"

#include <algorithm>
#include <vector>

#include "appearance/UpdateDress.h"
#include "device/ParticleManager.h"
#include "device/PerformanceSettings.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "runner/ExtraPath.h"
#include "runner/KeyBarHandler.h"
#include "runner/PlayerMovement.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

PlayerMovement* runner() {
    GameManager* gm = GameManager::instane.get();
    return PlayerMovement::of(gm);
}

// Prefers the reference the bride already holds and searches her object only while that is unset.
UpdateDress* outfit() {
    PlayerMovement* player = runner();
    if (!player) return nullptr;
    if (player->_UpdateDress) return player->_UpdateDress.get();
    return player->object().getComponent<UpdateDress>();
}

GameManager::GameTheme theme() {
    GameManager* gm = GameManager::instane.get();
    return gm ? gm->SelectedTheme : GameManager::GameTheme::Default;
}

template <class T>
const T* entry(const std::vector<T>& list, int i) {
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(i)];
}

// Takes one number from the world's random sequence per non-empty list; an empty list takes none,
// so adding or skipping a call shifts every later draw.
Material* pickFrom(World& world, const std::vector<Ref<Material>>& mats) {
    if (mats.empty()) return nullptr;
    return mats[static_cast<size_t>(world.random().range(0, static_cast<int>(mats.size())))].get();
}

}  // namespace

void Pickable::reflect(Reflector& r) {
    r.field("PickType", PickType);
    r.field("index", index);
    r.field("Score", Score);
    r.field("ShowParticles", ShowParticles);
    r.field("CanSpawnParticles", CanSpawnParticles);
    r.field("CanChangeTexture", CanChangeTexture);
    r.operation("OnMagnetReward", this, &Pickable::OnMagnetReward);
}

void Pickable::OnMagnetReward() {
    // Passing this object lets MagnetDetect hide the magnet once the reward is granted.
    if (PlayerMovement* player = runner()) player->MagnetDetect(true, &object());
}

void Pickable::start() {
    // The performance profile overwrites whatever value the content gave this field.
    CanSpawnParticles = PerformanceSettings::CurrentProfile.CanSpawnParticles;
    if (ShowParticles) SpawnMarkers();
    if (CanChangeTexture) SetMaterial();
}

void Pickable::SpawnMarkers() {
    ParticleManager* particles = ParticleManager::Instance.get();
    // A score of 0 is neither good nor bad, so the item gets no marker at all.
    if (!particles || Score == 0) return;
    Transform& t = transform();
    if (Score > 0) {
        particles->spawnParticles(ParticleType::ThumbUp, t.position(), t.eulerAngles(), &t);
        return;
    }
    particles->spawnParticles(ParticleType::ThumbDown, t.position(), t.eulerAngles(), &t);
    // Body-change items with a negative score show the thumb but no smell.
    if (PickType == PickableType::Fit || PickType == PickableType::Fat) return;
    // The cloud hangs over the smelly part: a hairdo stands a little, a bouquet well above the item.
    float raise = PickType == PickableType::Hairs ? 0.2f : PickType == PickableType::bouquet ? 0.5f : 0.0f;
    particles->spawnParticles(ParticleType::SmellClouds, t.position() + t.up() * raise, {}, &t);
}

void Pickable::SetMaterial() {
    UpdateDress* dress = outfit();
    if (!dress) return;
    Renderer* own = object().getComponent<Renderer>();
    switch (PickType) {
        case PickableType::Dress: {
            // Only the default theme draws from this list; a neutral dress keeps the material it
            // was built with, as does one without a renderer of its own.
            if (theme() != GameManager::GameTheme::Default || Score == 0 || !own) return;
            const auto* item = entry(dress->Dress, index);
            if (!item) return;
            if (Material* m = pickFrom(world(), Score > 0 ? item->cleanMat : item->badMat)) own->setSharedMaterial(m);
            return;
        }
        case PickableType::Hairs: {
            // A bad or neutral hairdo keeps its built look; its smell cloud, if markers are on,
            // tells a bad one apart.
            if (Score <= 0 || !own) return;
            const auto* item = entry(dress->Hairs, index);
            if (!item) return;
            if (Material* m = pickFrom(world(), item->cleanMat)) own->setSharedMaterial(m);
            return;
        }
        case PickableType::Shoes: {
            // Shoe items count from 1; the outfit list from 0.
            const auto* item = index > 0 ? entry(dress->shoes, index - 1) : nullptr;
            // Index 1 reads entry 0 and index 3 reads entry 2; index 0 or less, or one past the
            // list, leaves the shoes unpainted.
            if (!item) return;
            // The clean look is drawn even for a bad pair, so the random sequence does not depend on
            // the score; a bad pair then shows the spoiled look the bride would wear.
            Material* m = pickFrom(world(), item->cleanMat);
            if (Score < 0 && item->badMat) m = item->badMat.get();
            if (!m) return;
            // A pair may consist of several renderers, so all of them take the material, except
            // particle systems and the object named Ramp, which are not part of the shoe.
            for (Renderer* r : object().getComponentsInChildren<Renderer>(true)) {
                Object& o = r->object();
                if (o.getComponent<ParticleSystem>() || o.name == "Ramp") continue;
                r->setSharedMaterial(m);
            }
            return;
        }
        default:
            return;
    }
}

// The tags are tested independently, and a magnet collider affects diamonds only. Reaching a
// DestCol collider removes any item, picked or not.
void Pickable::onTriggerEnter(Collider& other) {
    Object& o = other.object();
    if (o.compareTag("Player")) PickedByPlayer();
    if (o.compareTag("MagnetCol") && PickType == PickableType::diamond)
        if (GameManager* gm = GameManager::instane.get()) gm->MagneticDiamond(&object());
    if (o.compareTag("DestCol")) world().destroy(&object());
}

// Runs in three stages: the effect, then taking the item out of play, then the score. A break in
// the first switch for a missing helper still reaches the other two, so the item is used up even
// when its effect was skipped.
void Pickable::PickedByPlayer() {
    GameManager* gm = GameManager::instane.get();
    PlayerMovement* player = runner();
    UpdateDress* dress = outfit();
    // Fetched only by the cases that call it, so other items never ask for a material. It must run
    // while the item still exists, which is why the effects come first.
    auto ownMaterial = [this]() -> Material* {
        Renderer* r = object().getComponent<Renderer>();
        return r ? r->material() : nullptr;
    };
    Object* parent = object().parent();

    switch (PickType) {
        case PickableType::Dress:
            if (!dress) break;
            switch (theme()) {
                case GameManager::GameTheme::Chinese:
                    dress->Update_ChineseDress(index, ownMaterial(), Score);
                    break;
                case GameManager::GameTheme::Indian:
                    dress->Update_IndianDress(ownMaterial(), Score);
                    break;
                case GameManager::GameTheme::Default:
                    dress->Update_Dress(index, ownMaterial(), Score);
                    break;
            }
            break;
        case PickableType::Shoes:
            if (dress) {
                // Shoes look for their renderer among the children too, unlike dresses and hair,
                // which carry it on the item itself.
                Renderer* r = object().getComponentInChildren<Renderer>(true);
                dress->Update_Shoes(index, Score, r ? r->material() : nullptr, true);
            }
            break;
        case PickableType::Hairs:
            if (dress) dress->Update_Hairs(index, Score, ownMaterial());
            break;
        case PickableType::bouquet:
            if (dress) dress->Update_bouquet(index, Score);
            break;
        case PickableType::diamond:
            if (gm) gm->pickDimond(&object(), CanSpawnParticles);
            break;
        case PickableType::hurrdle:
            if (player) player->Fall();
            break;
        case PickableType::Finish:
            if (gm) gm->FinishLine();
            break;
        case PickableType::CrossingHurrdle:
            break;
        case PickableType::Key:
            PickKey();
            break;
        case PickableType::extraPath:
            if (player) {
                // The reward is the first child of the item's parent, while the path component
                // sits on the item's own first child; either may be null and is passed on as such.
                Object* reward = parent ? parent->child(0) : nullptr;
                Object* first = object().child(0);
                player->ExtraPath(reward, first ? first->getComponent<ExtraPath>() : nullptr);
            }
            break;
        case PickableType::Fit:
        case PickableType::Fat:
            // The sign flips and the size shrinks tenfold: a score of 5 passes -0.5 and a score of
            // -5 passes 0.5.
            if (dress) dress->Update_Fat(Score / -10.0f);
            break;
        case PickableType::WallToJump:
            // The routine is started on the bride, not on this item, so it does not hang on the
            // item's own lifetime.
            if (player) player->startRoutine(player->WallToJump());
            break;
        case PickableType::Magnet:
            if (Object* icon = object().child(0)) icon->setActive(false);
            // A stored 1 means the free magnet is used up and a video is required. Otherwise the
            // magnet is granted at once, and MagnetDetect stores the 1 that makes the next one ask
            // for a video.
            if (GameData::Store().getInt("FreeMagnert", 0) == 1) {
                if (auto* caller = object().getComponent<RewardVideoAdCaller_CB>()) caller->CallRewardedVideo();
            } else if (player) {
                player->MagnetDetect(false, &object());
            }
            break;
        case PickableType::Tiktok:
            // The social props follow the same rule as the magnet, but their video caller sits on
            // the parent, and the parent is also what the game manager receives.
            if (GameData::Store().getInt("freeTiktok", 0) == 1) {
                if (auto* caller = parent ? parent->getComponent<RewardVideoAdCaller_CB>() : nullptr)
                    caller->CallRewardedVideo();
            } else if (gm) {
                gm->TikTokWork(parent);
            }
            break;
        case PickableType::Instagram:
            if (GameData::Store().getInt("freeInsta", 0) == 1) {
                if (auto* caller = parent ? parent->getComponent<RewardVideoAdCaller_CB>() : nullptr)
                    caller->CallRewardedVideo();
            } else if (gm) {
                // A selfie taken earlier in the level must not turn this photo post into one.
                GameManager::SimpleSelfie = false;
                gm->InstaWork(parent);
            }
            break;
        case PickableType::Selfie:
            if (GameData::Store().getInt("freeSelfie", 0) == 1) {
                if (auto* caller = parent ? parent->getComponent<RewardVideoAdCaller_CB>() : nullptr)
                    caller->CallRewardedVideo();
            } else if (gm) {
                // Selfie and photo post share InstaWork, so the flag has to be set before the call
                // to tell them apart.
                GameManager::SimpleSelfie = true;
                gm->InstaWork(parent);
            }
            break;
        case PickableType::ChineseCrowns:
            if (dress) dress->Update_ChineseCrown(index, Score);
            break;
    }

    switch (PickType) {
        // These stay in sight: a diamond flies to the counter, an obstacle or a magnet keeps standing.
        case PickableType::diamond:
        case PickableType::hurrdle:
        case PickableType::WallToJump:
        case PickableType::Magnet:
        case PickableType::Key:
            // With the item still visible, switching off its collider is what keeps a second touch
            // from applying the effect again.
            if (Collider* c = object().getComponent<Collider>()) c->setEnabled(false);
            break;
        default:
            object().setActive(false);
            break;
    }

    // Body-change items have already spent their score on her weight, so it is not booked a second
    // time here.
    if (PickType != PickableType::Fit && PickType != PickableType::Fat && gm) gm->Update_Score(Score);
    if (BoxCollider* box = object().getComponent<BoxCollider>()) world().destroy(box);
}

void Pickable::PickKey() {
    KeyValueStore& store = GameData::Store();
    // The count stops at 3: a stored 2 becomes 3, and a stored 3 stays 3 although the key is still
    // used up.
    store.setInt("KeyVal", std::min(store.getInt("KeyVal", 0) + 1, 3));
    if (Object* model = object().child(0)) model->setActive(false);
    // The new count is stored before the bars are refreshed, and onEnable is called directly
    // because bars already on screen would not get it by themselves.
    for (KeyBarHandler* bar : world().findObjectsOfType<KeyBarHandler>()) bar->onEnable();
}
