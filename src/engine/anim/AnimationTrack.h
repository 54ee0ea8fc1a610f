#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/anim/AnimatedProperty.h"
#include "engine/anim/Keyframe.h"

namespace engine {

// Keys of one property of one object, found from the animator's object by a relative path
// of names ("" is the animator's own object).
class AnimationTrack {
public:
    AnimationTrack(std::string path, AnimatedProperty property) : path_(std::move(path)), property_(property) {}

    const std::string& path() const { return path_; }
    AnimatedProperty property() const { return property_; }
    const std::vector<Keyframe>& keys() const { return keys_; }

    // Keys are kept in time order; a key at the time of another goes after it, so two keys
    // at one time make a jump.
    AnimationTrack& key(float time, std::array<float, 4> value, KeyCurve curve = KeyCurve::Linear);
    AnimationTrack& key(float time, float value, KeyCurve curve = KeyCurve::Linear) {
        return key(time, {value, 0, 0, 0}, curve);
    }

    // The value at `time`: the first key's before it, the last key's after it.
    std::array<float, 4> sample(float time) const;

    // Blends two values of the property: slerp for rotations, a step at the half for active.
    static std::array<float, 4> blend(AnimatedProperty property, const std::array<float, 4>& a,
                                      const std::array<float, 4>& b, float t);

private:
    std::string path_;
    AnimatedProperty property_;
    std::vector<Keyframe> keys_;
};

} // namespace engine
