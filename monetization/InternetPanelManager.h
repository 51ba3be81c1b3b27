// The facade's no-internet notice: watches the network reachability (every second, or at every
// scene change, as the designer chose) and shows the notice panel while the network is gone.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Signal.h"

class NoInternetPanel;

class InternetPanelManager : public engine::Component {
public:
    enum class PopupStatus { NeverShow = 0, OnUpdateLoop = 1, OnSceneChange = 2 };

    PopupStatus Visibility = PopupStatus::NeverShow;

    void reflect(engine::Reflector& r) override;

    void Initialize();
    // The reachability as last seen: a reachable network removes the notice, a lost one shows it.
    void OnStatus(bool reachable);

    static bool NoticeShowing();
    static NoInternetPanel* Notice();
    static void ResetStatics();

private:
    engine::Connection sceneListener;  // ends with this component
};

template <>
struct engine::EnumNames<InternetPanelManager::PopupStatus> {
    static const std::vector<std::pair<InternetPanelManager::PopupStatus, const char*>>& list();
};
