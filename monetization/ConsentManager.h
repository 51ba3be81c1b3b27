// The consent step of the ad facade: whether the device is in a region that needs the viewer's
// consent to personalised ads, and what was decided. This platform reports no region, so the step
// finds consent not required and ads not personalised.
#pragma once

#include <string>
#include <vector>

#include "engine/Reflect.h"

class ConsentManager {
public:
    enum class ConsentStatus { Unknown = 0, Required = 1, NotRequired = 2, Obtained = 3 };

    static bool isEurArea;
    static bool isPersonalized;
    static ConsentStatus Status;

    static void Run();
    static void ResetStatics();
};

template <>
struct engine::EnumNames<ConsentManager::ConsentStatus> {
    static const std::vector<std::pair<ConsentManager::ConsentStatus, const char*>>& list();
};
