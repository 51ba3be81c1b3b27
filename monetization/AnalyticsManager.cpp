/*
 * Folds a list of texts into one nested string and hands it, under the name of the event's type,
 * to the bound service.
 */
#include "monetization/AnalyticsManager.h"

#include "engine/StaticReset.h"

std::string AnalyticsManager::PlacementName;
static const engine::StaticReset resetPlacementName([] { AnalyticsManager::PlacementName.clear(); });
engine::AnalyticsService* AnalyticsManager::service = nullptr;

void AnalyticsManager::Bind(engine::AnalyticsService* s) { service = s; }

std::string AnalyticsManager::NestedText(const std::vector<std::string>& data) {
    std::string text;
    // Written as i + 1 < size because size - 1 would wrap to a huge number for an empty list.
    for (size_t i = 0; i + 1 < data.size(); ++i) text += "{\"" + data[i] + "\":";
    if (!data.empty()) text += "\"" + data.back() + "\"";
    for (size_t i = 0; i + 1 < data.size(); ++i) text += "}";
    return text;
}

void AnalyticsManager::ReportCustomEvent(AnalyticsType type, const std::vector<std::string>& data) {
    // Reports made before a service is bound are dropped, not queued.
    if (data.empty() || !service) return;
    service->reportEvent(engine::enumName(type), NestedText(data));
}
