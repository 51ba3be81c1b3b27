/*
 * Ties the component classes of ads and analytics to the text names under which they can be looked
 * up.
 */
#include "monetization/MonetizationTypes.h"

#include "engine/World.h"
#include "monetization/AdsIntervalManager.h"
#include "monetization/AdsManager.h"
#include "monetization/CheckInternetOverTime.h"
#include "monetization/CrossProm.h"
#include "monetization/InternetPanelManager.h"
#include "monetization/NoAdAnim.h"
#include "monetization/NoAdsPanel.h"
#include "monetization/NoInternetPanel.h"
#include "monetization/PrivacyPolicyBtn.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "monetization/RewardedAdAdapter.h"
#include "monetization/ShowAds.h"
#include "monetization/ShowRewardedAd.h"

void registerMonetizationTypes(engine::TypeRegistry& types) {
    // The names are plain strings, not derived from the classes: renaming a class leaves content
    // working, while changing a string breaks content that uses it. A new component needs its own
    // entry here; ConsentManager, AnalyticsManager and MobileToast have none because they are
    // static helpers, not components.
    types.add<AdsManager>("AdsManager");
    types.add<AdsIntervalManager>("AdsIntervalManager");
    types.add<InternetPanelManager>("InternetPanelManager");
    types.add<CheckInternetOverTime>("CheckInternetOverTime");
    types.add<NoInternetPanel>("NoInternetPanel");
    types.add<ShowAds>("ShowAds");
    types.add<RewardVideoAdCaller_CB>("RewardVideoAdCaller_CB");
    types.add<RewardedAdAdapter>("RewardedAdAdapter");
    types.add<ShowRewardedAd>("ShowRewardedAd");
    types.add<PrivacyPolicyBtn>("PrivacyPolicyBtn");
    types.add<CrossProm>("CrossProm");
    types.add<NoAdAnim>("NoAdAnim");
    types.add<NoAdsPanel>("NoAdsPanel");
}
