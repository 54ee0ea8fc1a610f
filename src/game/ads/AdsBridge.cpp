#include "game/ads/AdsBridge.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

bool AdsBridge::call(const std::string& operation, const engine::Args& args) {
    engine::Runtime* rt = engine::Runtime::current();
    if (!rt) return false;
    engine::Component* facade = rt->findObjectOfTypeName(FacadeType);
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
