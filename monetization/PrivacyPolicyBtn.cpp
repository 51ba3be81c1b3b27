/*
 * Forwards the button's VisitWebsite operation to the ads manager, and does nothing while there is
 * no manager.
 */
#include "monetization/PrivacyPolicyBtn.h"

#include "monetization/AdsManager.h"

using namespace engine;

void PrivacyPolicyBtn::reflect(Reflector& r) { r.operation("VisitWebsite", this, &PrivacyPolicyBtn::VisitWebsite); }

void PrivacyPolicyBtn::VisitWebsite() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->VisitPrivacyPolicy();
}
