// The remotely tunable settings of the ad facade. Their JSON form (the field names are its keys)
// is what the remote configuration sends under "AdsSettings" and what the store keeps under
// "RemoteValues" between launches.
#pragma once

#include <string>

class AdsRemoteSettings {
public:
    bool ShowInternetPopup = true;
    bool ShowMaxOn2GBDevices = true;
    bool ShowMaxOnCheapDevices = false;
    bool OptimizeOnLowMemory = true;
    int NextInterstitialDelay = 20;

    std::string ToJson() const;
    // Keys that are missing keep their defaults. Text that is not a JSON object keeps every
    // default; a key of the wrong type (or a negative delay) keeps that key's default. Either way
    // `error`, when given, names what was wrong, and is empty when nothing was.
    static AdsRemoteSettings FromJson(const std::string& text, std::string* error = nullptr);
};
