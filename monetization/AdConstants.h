// Flags of the ad facade kept in the key-value store (and the network reachability), read by the
// facade, the splash and the panels that decide whether ads and notices apply.
#pragma once

class AdConstants {
public:
    static bool InternetAvailable();
    // "RemoveAds" = 1: no banner, interstitial or app-open ad is shown.
    static bool AdsRemoved();
    static bool UseLogs();
    // False on the very first query of an install (which records "ShowAppOpen"), true afterwards.
    static bool ShowAppOpenAfterwards();
    static bool PolicyAccepted();
    // Persisted at once: a crash right after acceptance must not ask again.
    static void AcceptPolicy();
};
