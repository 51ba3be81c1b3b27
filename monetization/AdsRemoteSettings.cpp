/*
 * Writes the settings as JSON text and reads them back. Reading starts from an object holding the
 * defaults and overwrites a field only after its value has passed a check, so one bad key does not
 * spoil the others. The complaints gather in one string, joined by "; ", and reach the caller only
 * if it passed a pointer for them.
 */
#include "monetization/AdsRemoteSettings.h"

#include <nlohmann/json.hpp>

using OrderedJson = nlohmann::ordered_json;

std::string AdsRemoteSettings::ToJson() const {
    OrderedJson j = {{"ShowInternetPopup", ShowInternetPopup},
                     {"ShowMaxOn2GBDevices", ShowMaxOn2GBDevices},
                     {"ShowMaxOnCheapDevices", ShowMaxOnCheapDevices},
                     {"OptimizeOnLowMemory", OptimizeOnLowMemory},
                     {"NextInterstitialDelay", NextInterstitialDelay}};
    return j.dump();
}

AdsRemoteSettings AdsRemoteSettings::FromJson(const std::string& text, std::string* error) {
    AdsRemoteSettings s;
    std::string problems;
    auto problem = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // test catches together with valid JSON of another kind, such as an array.
    OrderedJson root = OrderedJson::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        std::string shown = text.size() > 60 ? text.substr(0, 57) + "..." : text;
        problem("\"" + shown + "\" is not a JSON object of settings; the defaults are used");
    } else {
        auto flag = [&](const char* key, bool& field) {
            auto it = root.find(key);
            if (it == root.end()) return;
            if (it->is_boolean())
                field = it->get<bool>();
            else
                problem(std::string(key) + ": expected true or false, got " + it->dump() + "; the default is used");
        };
        flag("ShowInternetPopup", s.ShowInternetPopup);
        flag("ShowMaxOn2GBDevices", s.ShowMaxOn2GBDevices);
        flag("ShowMaxOnCheapDevices", s.ShowMaxOnCheapDevices);
        flag("OptimizeOnLowMemory", s.OptimizeOnLowMemory);
        if (auto it = root.find("NextInterstitialDelay"); it != root.end()) {
            // The range is tested on the 64-bit value before narrowing: 4294967316 is refused
            // here, where a bare cast to a 32-bit int would wrap it to 20. A fraction such as 20.0
            // is refused too.
            if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= 86400)
                s.NextInterstitialDelay = static_cast<int>(it->get<int64_t>());
            else
                problem("NextInterstitialDelay: expected whole seconds from 0 to 86400, got " + it->dump() +
                        "; the default is used");
        }
    }
    if (error) *error = problems;
    return s;
}
