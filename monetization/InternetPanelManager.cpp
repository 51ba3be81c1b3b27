/*
 * Puts up and takes down a single no-internet panel as the reachability changes. Initialize
 * connects OnStatus to one source, either a polling component or the scene-loaded signal, and
 * OnStatus then creates the panel from a prefab or destroys the panel's object. The reference to
 * the panel lives at file level, so all managers share it and a second one does not stack another
 * panel on top.
 */
#include "monetization/InternetPanelManager.h"

#include "engine/StaticReset.h"

#include "engine/Content.h"
#include "engine/Device.h"
#include "engine/Resources.h"
#include "engine/Scenes.h"
#include "engine/World.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"
#include "monetization/CheckInternetOverTime.h"
#include "monetization/NoInternetPanel.h"

using namespace engine;

namespace {

Ref<NoInternetPanel> notice;

}  // namespace

const std::vector<std::pair<InternetPanelManager::PopupStatus, const char*>>&
EnumNames<InternetPanelManager::PopupStatus>::list() {
    using P = InternetPanelManager::PopupStatus;
    static const std::vector<std::pair<P, const char*>> names{
        {P::NeverShow, "NeverShow"}, {P::OnUpdateLoop, "OnUpdateLoop"}, {P::OnSceneChange, "OnSceneChange"}};
    return names;
}

bool InternetPanelManager::NoticeShowing() { return notice.get() != nullptr; }

NoInternetPanel* InternetPanelManager::Notice() { return notice.get(); }

void InternetPanelManager::ResetStatics() { notice.reset(); }
static const StaticReset resetNotice(&InternetPanelManager::ResetStatics);

void InternetPanelManager::reflect(Reflector& r) { r.field("Visibility", Visibility); }

void InternetPanelManager::Initialize() {
    if (Visibility == PopupStatus::NeverShow || AdConstants::AdsRemoved()) return;
    if (Visibility == PopupStatus::OnUpdateLoop) {
        // A checker already on this object ends the call, so a repeated Initialize does not
        // connect OnStatus twice.
        if (object().getComponent<CheckInternetOverTime>()) return;
        object().addComponent<CheckInternetOverTime>()->OnStatusChanged.connect(
            this, [this](bool reachable) { OnStatus(reachable); });
    } else if (!sceneListener.connected()) {
        sceneListener = world().system<SceneManager>().sceneLoaded.connect(
            this, [this](Scene&) { OnStatus(AdConstants::InternetAvailable()); });
    }
}

void InternetPanelManager::OnStatus(bool reachable) {
    if (reachable) {
        if (NoInternetPanel* n = notice.get()) world().destroy(&n->object());
        notice.reset();
        return;
    }
    // Removed ads are tested again because they may have been removed after Initialize connected
    // the listener.
    if (notice || AdConstants::AdsRemoved() || !AdsManager::RemoteSettings().ShowInternetPopup) return;
    Prefab* prefab = world().system<Resources>().loadPrefab("Prefabs/InternetPanel");
    if (!prefab) {
        world().log().error("no-internet notice: the resource \"Prefabs/InternetPanel\" is missing");
        return;
    }
    Object* made = instantiate(*prefab);
    if (!made) return;
    world().dontDestroyOnLoad(made);
    NoInternetPanel* panel = made->getComponentInChildren<NoInternetPanel>(true);
    // Without the component there is nothing to keep in notice, and so no later way to take the
    // object down; it is destroyed at once.
    if (!panel) {
        world().log().error("no-internet notice: \"Prefabs/InternetPanel\" has no NoInternetPanel component");
        world().destroy(made);
        return;
    }
    // Set before the banners are hidden, so anything that asks NoticeShowing during that call
    // already gets true.
    notice = panel;
    if (AdsManager* ads = AdsManager::Instance.get()) ads->hideBanners();
}
