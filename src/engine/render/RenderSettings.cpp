/*
 * Each static call looks up one settings object in the current Runtime. The setters create it when
 * first needed and have no effect without a runtime; clearing and reading never create it, and
 * reading falls back to the default sky or an empty lamp list.
 */
#include "engine/render/RenderSettings.h"

#include <cmath>

#include "engine/core/Runtime.h"

namespace engine {

RenderSettings* RenderSettings::current(bool create) {
    Runtime* rt = Runtime::current();
    if (!rt) return nullptr;
    RenderSettings* s = rt->getSystem<RenderSettings>();
    if (!s && create) s = &rt->addSystem<RenderSettings>();
    return s;
}

void RenderSettings::setSky(const std::string& name) {
    if (RenderSettings* s = current(true)) s->sky_ = name;
}

std::string RenderSettings::sky() {
    const RenderSettings* s = current(false);
    return s ? s->sky_ : kDefaultSky;
}

bool RenderSettings::addPointLight(const Vector3& position, const Color& color, float range) {
    // A NaN or zero range would light nothing or everything; refused.
    if (!(range > 0) || !std::isfinite(range)) return false;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
    RenderSettings* s = current(true);
    if (!s || s->lights_.size() >= kMaxPointLights) return false;
    s->lights_.push_back({position, color, range});
    return true;
}

void RenderSettings::clearPointLights() {
    if (RenderSettings* s = current(false)) s->lights_.clear();
}

const std::vector<RenderSettings::PointLight>& RenderSettings::pointLights() {
    // The caller gets a reference, so the fallback must outlive this call; the one static empty
    // list does.
    static const std::vector<PointLight> kNone;
    const RenderSettings* s = current(false);
    return s ? s->lights_ : kNone;
}

} // namespace engine
