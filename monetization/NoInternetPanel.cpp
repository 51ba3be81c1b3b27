/*
 * Opening the panel stops time and silences the listener; destroying it undoes both and then asks
 * for the banners again. The applied flag pairs the two ends, so a panel that was never enabled
 * restores nothing. Retry ends the notice when the network is back, and otherwise shows a toast or
 * opens the Wi-Fi settings, depending on the system language.
 */
#include "monetization/NoInternetPanel.h"

#include "engine/Audio.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"
#include "monetization/MobileToast.h"

using namespace engine;

void NoInternetPanel::reflect(Reflector& r) {
    r.field("PauseTimeScale", PauseTimeScale);
    r.field("MuteAudioListner", MuteAudioListner);
    r.operation("Retry", this, &NoInternetPanel::Retry);
}

void NoInternetPanel::onEnable() {
    // A second enable would read the volume already set to 0 and lose the one to restore.
    if (applied) return;
    applied = true;
    if (PauseTimeScale) world().time().setTimeScale(0);
    if (MuteAudioListner) {
        auto& audio = world().system<AudioSystem>();
        listenerVolume = audio.listenerVolume();
        audio.setListenerVolume(0);
    }
}

void NoInternetPanel::onDestroy() {
    if (!applied) return;
    if (PauseTimeScale) world().time().setTimeScale(1);
    if (auto* audio = world().findSystem<AudioSystem>(); audio && MuteAudioListner)
        audio->setListenerVolume(listenerVolume);
    applied = false;
    // The banners come back once the notice no longer counts as showing (the manager forgets it
    // before the panel's object is gone), so ask at the end of the frame.
    Ref<AdsManager> ads = AdsManager::Instance;
    // The lambda holds the manager, not this panel, which is being destroyed.
    world().atEndOfFrame([ads] {
        if (ads) ads->RestoreBanners();
    });
}

void NoInternetPanel::Retry() {
    if (AdConstants::InternetAvailable()) {
        // The panel may be nested, so the whole hierarchy goes, from its topmost parent down.
        Object* top = &object();
        while (top->parent()) top = top->parent();
        world().destroy(top);
        return;
    }
    if (world().system<Platform>().device().systemLanguage() == "English")
        MobileToast::Show("No Internet Connection!", false);
    else
        world().system<Platform>().openWifiSettings();
}
