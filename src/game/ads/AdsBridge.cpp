/*
 * Sends a named operation to the facade component of the scene, or to Analytics when there is
 * none, and turns an exception into a log line and false. It also keeps the name of the current
 * moment in one shared string.
 */
#include "game/ads/AdsBridge.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/services/Analytics.h"
#include "game/utilities/ComponentCalls.h"

bool AdsBridge::call(const std::string& operation, const engine::Args& args) {
    engine::Component* facade = engine::Runtime::current() ? ComponentCalls::findInScene(FacadeType) : nullptr;
    try {
        // Without a facade in the scene the analytics operations still reach analytics.
        if (!facade) return Analytics::operation(operation, args);
        return facade->callOperation(operation, args);
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    } catch (...) {
        engine::Log::error("Ads call " + operation + " failed");
    }
    return false;
}

namespace {
std::string g_moment;
}

// The old name is moved out before the new one goes in, so nested moments restore the outer name
// as they end.
AdsBridge::Moment::Moment(std::string name) : previous(std::move(g_moment)) { g_moment = std::move(name); }
AdsBridge::Moment::~Moment() { g_moment = std::move(previous); }
const std::string& AdsBridge::moment() { return g_moment; }
