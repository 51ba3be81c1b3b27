/*
 * Keeps the outcome of the consent step in static fields that all readers share: the status is
 * Unknown at first, NotRequired once Run has been called, and Unknown again after a reset.
 */
#include "monetization/ConsentManager.h"

#include "engine/StaticReset.h"

bool ConsentManager::isEurArea = false;
bool ConsentManager::isPersonalized = false;
ConsentManager::ConsentStatus ConsentManager::Status = ConsentManager::ConsentStatus::Unknown;

const std::vector<std::pair<ConsentManager::ConsentStatus, const char*>>&
engine::EnumNames<ConsentManager::ConsentStatus>::list() {
    using S = ConsentManager::ConsentStatus;
    static const std::vector<std::pair<S, const char*>> names{
        {S::Unknown, "Unknown"}, {S::Required, "Required"}, {S::NotRequired, "NotRequired"}, {S::Obtained, "Obtained"}};
    return names;
}

void ConsentManager::Run() {
    // No region is reported here, so nothing asks for consent and ads are not personalised.
    isEurArea = false;
    isPersonalized = false;
    Status = ConsentStatus::NotRequired;
}

// Differs from Run only in the status, where Unknown means that the step has not run yet.
void ConsentManager::ResetStatics() {
    isEurArea = false;
    isPersonalized = false;
    Status = ConsentStatus::Unknown;
}
static const engine::StaticReset resetConsent(&ConsentManager::ResetStatics);
