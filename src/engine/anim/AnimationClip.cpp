/*
 * Builds a clip that keeps a finite length above zero, one track per path and property, and events
 * sorted by time.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

// A NaN or infinite length also becomes kMinLength, so the length can be divided by.
AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : name_(std::move(name)), length_(std::isfinite(length) ? std::max(length, kMinLength) : kMinLength),
      loop_(loop) {}

// The reference points into a vector: adding another track may invalidate it.
AnimationTrack& AnimationClip::track(const std::string& path, AnimatedProperty property) {
    for (auto& t : tracks_)
        if (t.path() == path && t.property() == property) return t;
    return tracks_.emplace_back(path, property);
}

// The time is clamped into the clip first: 5 on a clip of length 2 is stored as 2.
AnimationClip& AnimationClip::event(float time, std::string operation, std::string argument) {
    time = std::clamp(time, 0.0f, length_);
    auto at = std::upper_bound(events_.begin(), events_.end(), time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events_.insert(at, AnimationEvent{time, std::move(operation), std::move(argument)});
    return *this;
}

} // namespace engine
