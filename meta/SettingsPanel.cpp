/*
 * Brings the two switch pictures and the music volume into line with the settings held by
 * GameData. The panel keeps no copy of them: start and both toggles end in refresh, which reads
 * the stored values anew.
 */
#include "meta/SettingsPanel.h"

#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Audio.h"
#include "engine/Object.h"
#include "monetization/AdsManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

void show(BttonsOnOff& b, bool on) {
    if (UIImage* image = b.btn.get()) image->sprite = on ? b.OnState : b.OffState;
}

}  // namespace

void SettingsPanel::reflect(Reflector& r) {
    r.field("Vibration", Vibration);
    r.field("Music", Music);
    r.operation("VibBtn", this, &SettingsPanel::VibBtn);
    r.operation("SoundBtn", this, &SettingsPanel::SoundBtn);
    r.operation("close", this, &SettingsPanel::close);
    r.operation("PrivacyPolicyLink", this, &SettingsPanel::PrivacyPolicyLink);
}

void SettingsPanel::start() { refresh(); }

void SettingsPanel::refresh() {
    // Only 1 counts as on. The toggles use the same test, so any other stored value becomes 1 at
    // the next press.
    bool vibration = GameData::Vibration() == 1;
    bool sound = GameData::SoundVolume() == 1;
    show(Vibration, vibration);
    show(Music, sound);
    // Full volume, not the level the theme music started at, until the next track is played.
    if (SoundManager* s = SoundManager::Instance.get())
        if (AudioSource* bg = s->BgSound.get()) bg->setVolume(sound ? 1.0f : 0.0f);
    // Cancelling has to come first, or it would stop the confirming buzz as well. Since start also
    // refreshes, the buzz is requested when the panel first starts, too.
    VibrationOld::Cancel();
    VibrationOld::Vibrate(kConfirmBuzzMs);
}

void SettingsPanel::VibBtn() {
    GameData::Vibration(GameData::Vibration() != 1 ? 1 : 0);
    refresh();
}

void SettingsPanel::SoundBtn() {
    GameData::SoundVolume(GameData::SoundVolume() != 1 ? 1 : 0);
    refresh();
}

void SettingsPanel::close() { object().setActive(false); }

void SettingsPanel::PrivacyPolicyLink() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->VisitPrivacyPolicy();
}
