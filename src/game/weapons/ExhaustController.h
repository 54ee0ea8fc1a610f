/*
 * Holds a list of exhaust effects and switches them on or off together by a single value.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class ParticleSystem;
}

// Exhaust effects shown while the engine works.
class ExhaustController : public engine::Component {
    DERBY_COMPONENT(ExhaustController)
public:
    std::vector<engine::Ref<engine::ParticleSystem>> Exhaust;

    void VisualizeExhaustAir(float value);
};
