#pragma once
#include <string>

namespace engine {

// At `time` on the clip, the animator sends `operation` (with `argument` when not empty) to
// the components of its own object.
struct AnimationEvent {
    float time = 0;
    std::string operation;
    std::string argument;
};

} // namespace engine
