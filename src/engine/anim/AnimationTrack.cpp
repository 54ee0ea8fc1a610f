/*
 * Keeps keys sorted by time and finds the pair around a sampled time by binary search. The earlier
 * key's curve shapes the fraction between them, and blend mixes the two values in the way the
 * property needs.
 */
#include "engine/anim/AnimationTrack.h"

#include <algorithm>

#include "engine/core/Quaternion.h"

namespace engine {

AnimationTrack& AnimationTrack::key(float time, std::array<float, 4> value, KeyCurve curve) {
    // On and off have nothing between them, so the caller's curve is overridden.
    if (property_ == AnimatedProperty::Active) curve = KeyCurve::Step;
    if (property_ == AnimatedProperty::Rotation) {
        // Stored at unit length, as slerp expects of its inputs.
        Quaternion q = Quaternion(value[0], value[1], value[2], value[3]).normalized();
        value = {q.x, q.y, q.z, q.w};
    }
    auto at = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(at, Keyframe{time, value, curve});
    return *this;
}

std::array<float, 4> AnimationTrack::sample(float time) const {
    // A track without keys gives zeros.
    if (keys_.empty()) return {};
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    if (next == keys_.begin()) return keys_.front().value;
    if (next == keys_.end()) return keys_.back().value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float u = (time - a.time) / (b.time - a.time); // b.time > a.time: upper_bound passed a
    switch (a.curve) {
    case KeyCurve::Step: u = 0; break;
    // Smoothstep, slow at both ends: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they are.
    case KeyCurve::Ease: u = u * u * (3 - 2 * u); break;
    case KeyCurve::Linear: break;
    }
    return blend(property_, a.value, b.value, u);
}

std::array<float, 4> AnimationTrack::blend(AnimatedProperty property, const std::array<float, 4>& a,
                                           const std::array<float, 4>& b, float t) {
    if (property == AnimatedProperty::Active) return t < 0.5f ? a : b;
    if (property == AnimatedProperty::Rotation) {
        Quaternion q = Quaternion::slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, t);
        return {q.x, q.y, q.z, q.w};
    }
    std::array<float, 4> out{};
    // Narrower properties simply carry their unused numbers along.
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

} // namespace engine
