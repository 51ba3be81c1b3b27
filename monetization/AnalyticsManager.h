// Reports the game's custom events to the analytics service as one nested text.
#pragma once

#include <string>
#include <vector>

#include "engine/Services.h"
#include "shared/SharedTypes.h"

class AnalyticsManager {
public:
    static std::string PlacementName;

    // The service every report goes to; the app binds the world's at start-up.
    static void Bind(engine::AnalyticsService* service);
    // Null until bound; the facade sends its error reports and dimensions through it.
    static engine::AnalyticsService* Service() { return service; }
    static void ReportCustomEvent(AnalyticsType type, const std::vector<std::string>& data);
    // {"a":{"b":"c"}} for a, b, c; the texts are not escaped, as the dashboards expect.
    static std::string NestedText(const std::vector<std::string>& data);

private:
    static engine::AnalyticsService* service;
};
