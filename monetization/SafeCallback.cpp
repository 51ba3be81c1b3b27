/*
 * Runs a callback and turns whatever it throws into a report, so the caller carries on. The report
 * combines the message, active scene and current ad placement, and goes to the log when logging is
 * on, otherwise to the analytics service if there is one.
 */
#include "monetization/SafeCallback.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/World.h"
#include "monetization/AdConstants.h"
#include "monetization/AdsManager.h"
#include "monetization/AnalyticsManager.h"

namespace {

// The demangler allocates its result with malloc, so it is released with free. If demangling
// fails, the raw type name is used.
std::string typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : type.name();
}

void report(const std::string& what, const std::string& kind) {
    engine::World* world = AdsManager::BoundWorld();
    std::string scene = world ? world->activeScene().name() : "";
    std::string message = "Dispatcher : Message = " + what + ", Scene = " + scene +
                          ", AdPlacement = " + AnalyticsManager::PlacementName + ".\n";
    if (AdConstants::UseLogs()) {
        if (world) world->log().error(message + kind + ": " + what);
    } else if (engine::AnalyticsService* service = AnalyticsManager::Service()) {
        // No stack is kept for a C++ exception; its type is what locates the failure.
        service->logException(message, kind);
    }
}

}  // namespace

void SafeCallback::Execute(const std::function<void()>& action) {
    // Calling an empty std::function would itself throw and be reported as a failure.
    if (!action) return;
    try {
        action();
    } catch (const std::exception& e) {
        report(e.what(), typeName(typeid(e)));
    } catch (...) {
        // Something thrown that is not a std::exception offers no message to read, so fixed texts
        // stand in.
        report("unknown failure", "unknown exception");
    }
}
