#include "engine/render/RenderSettings.h"

#include "engine/core/Runtime.h"

namespace engine {

void RenderSettings::setSky(const std::string& name) {
    Runtime* rt = Runtime::current();
    if (!rt) return;
    RenderSettings* s = rt->getSystem<RenderSettings>();
    if (!s) s = &rt->addSystem<RenderSettings>();
    s->sky_ = name;
}

std::string RenderSettings::sky() {
    const Runtime* rt = Runtime::current();
    const RenderSettings* s = rt ? rt->getSystem<RenderSettings>() : nullptr;
    return s ? s->sky_ : kDefaultSky;
}

} // namespace engine
