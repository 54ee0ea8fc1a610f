#pragma once
#include <array>

namespace engine {

// How a key leads into the next one.
enum class KeyCurve { Linear, Step, Ease };

// One value of a track at a time on the clip's timeline. Values use as many of the four
// numbers as the property has (a position three, a rotation four, a fill one).
struct Keyframe {
    float time = 0;
    std::array<float, 4> value{};
    KeyCurve curve = KeyCurve::Linear;
};

} // namespace engine
