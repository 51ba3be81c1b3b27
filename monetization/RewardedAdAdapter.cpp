/*
 * Requests a rewarded video under PlacementName and runs the wired operations when the reward
 * callback fires. The callback holds a Ref to the component, so a reward that arrives after its
 * destruction is ignored.
 */
#include "monetization/RewardedAdAdapter.h"

#include "engine/UI.h"
#include "engine/World.h"
#include "monetization/AdsManager.h"

using namespace engine;

void RewardedAdAdapter::reflect(Reflector& r) {
    r.field("PlacementName", PlacementName);
    r.field("OnRewardComplete", OnRewardComplete);
    r.operation("CallRewardedAd", this, &RewardedAdAdapter::CallRewardedAd);
}

void RewardedAdAdapter::CallRewardedAd() {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return;
    Ref<RewardedAdAdapter> self(this);
    ads->ShowRewarded(
        [self] {
            if (!self) return;
            auto calls = self->OnRewardComplete;  // a call may reload the scene and take this with it
            World& world = self->world();
            for (auto& call : calls) {
                // An earlier operation may have destroyed the component; the remaining ones are
                // then skipped.
                if (!self) break;
                world.system<UISystem>().runCall(*self, call);
            }
        },
        PlacementName);
}
