#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
}

// One group of ambient sounds, switched on or off together (the scene binds the two calls).
class EnvAudios : public engine::Component {
    DERBY_COMPONENT(EnvAudios)
public:
    std::vector<engine::Ref<engine::AudioSource>> allAudios;

    EnvAudios();

    void EnablaAudios();
    void DisablaAudios();
};
