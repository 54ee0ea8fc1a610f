#include "game/ads/AdsBridge.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/utilities/ComponentCalls.h"

bool AdsBridge::call(const std::string& operation, const engine::Args& args) {
    if (!engine::Runtime::current()) return false;
    engine::Component* facade = ComponentCalls::findInScene(FacadeType);
    if (!facade) return false;
    try {
        return facade->callOperation(operation, args);
    } catch (const std::exception& e) {
        engine::Log::error(e.what());
    } catch (...) {
        engine::Log::error("Ads call " + operation + " failed");
    }
    return false;
}
