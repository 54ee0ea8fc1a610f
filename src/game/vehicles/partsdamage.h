#pragma once
#include "engine/core/Component.h"

namespace engine {
class Collision;
}

// A vehicle part that hurts its own vehicle when another vehicle's bonnet ("fhood") hits it.
class partsdamage : public engine::Component {
    DERBY_COMPONENT(partsdamage)
public:
    float damaage_value = 0;

    void onCollisionEnter(const engine::Collision& collision) override;
};
