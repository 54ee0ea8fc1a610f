#pragma once
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"

namespace engine {

// A state an Animator plays by name: a clip, a speed (clip seconds per second) and whether it
// loops (the clip's own setting unless the state says otherwise).
struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float speed = 1;
    bool loop = false;
};

} // namespace engine
