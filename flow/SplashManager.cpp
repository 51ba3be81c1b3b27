/*
 * Holds the launch until the privacy policy is accepted. A stored acceptance goes straight to
 * OnPolicyAccepted; otherwise the panel is spawned and its accept button reaches the same method
 * through Accept. The accepted flag lets that method act once per component.
 */
#include "flow/SplashManager.h"

#include "engine/Content.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "flow/SplashCallback.h"
#include "flow/SplashPolicyPanel.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"

using namespace engine;

void SplashManager::reflect(Reflector& r) {
    r.field("Callback", Callback);
    r.field("PolicyPanel", PolicyPanel);
}

void SplashManager::start() {
    if (AdConstants::PolicyAccepted()) {
        OnPolicyAccepted();
        return;
    }
    ShowPolicyPanel();
}

void SplashManager::ShowPolicyPanel() {
    Prefab* prefab = world().system<Resources>().loadPrefab(kPolicyPanelPath);
    Object* panel = prefab ? instantiate(*prefab) : nullptr;
    SplashPolicyPanel* policy = panel ? panel->getComponentInChildren<SplashPolicyPanel>(true) : nullptr;
    if (!policy) {
        // Without the panel nobody can accept, and the game rightly stays on the splash; say why.
        world().log().error(std::string("SplashManager: the policy panel \"") + kPolicyPanelPath +
                            "\" is missing or has no SplashPolicyPanel; the launch cannot go on");
        return;
    }
    PolicyPanel = panel;
    // The lambdas capture this, so it is also passed as the owner: the buttons stop calling them
    // once this component is gone.
    policy->SetListeners(
        this, [this] { Accept(); }, [this] { VisitWebsite(); });
}

void SplashManager::Accept() {
    // A second press in the same frame must not start the networks and the loading twice.
    if (accepted) return;
    // OnPolicyAccepted sets accepted itself; setting it here first would make that call return at
    // once, with no networks or loading started.
    OnPolicyAccepted();
    AdConstants::AcceptPolicy();
    if (PolicyPanel) PolicyPanel->setActive(false);
}

void SplashManager::VisitWebsite() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->VisitPrivacyPolicy();
}

void SplashManager::OnPolicyAccepted() {
    if (accepted) return;
    // Set before the calls below, so a repeated call during them returns at the test above.
    accepted = true;
    if (AdsManager* ads = AdsManager::Instance.get()) ads->Initialize_AdNetworks();
    if (SplashCallback* callback = Callback.get()) {
        callback->OnPolicyAccepted();
    } else {
        world().log().error("SplashManager: no Callback to tell that the policy was accepted");
    }
}
