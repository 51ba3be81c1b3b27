// A track item: what the bride gets from touching it (an outfit piece, a body change, a diamond,
// a stumble, the finish, a social-app prop), the thumb and smell markers that tell the player
// whether it is good, and the look it takes from the bride's outfit lists.
#pragma once

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"
#include "shared/SharedTypes.h"

class Pickable : public engine::Component {
public:
    PickableType PickType = PickableType::Dress;
    int index = 0;
    float Score = 0;
    bool ShowParticles = true;
    bool CanSpawnParticles = false;
    bool CanChangeTexture = true;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Paints the item from the outfit entry it stands for; leaves it alone when there is none.
    void SetMaterial();
    // The magnet item's rewarded video was watched: the magnet is granted.
    void OnMagnetReward();

private:
    void SpawnMarkers();
    void PickedByPlayer();
    // A key for the chest box, up to the three it takes; the key bar shows the new count.
    void PickKey();
};
