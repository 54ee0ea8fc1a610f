#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
}

// A kill volume: a vehicle whose collider comes in takes 1000 damage. A vehicle still alive
// inside (its shield took the blow) is hit again at every physics step it stays, so it dies
// as soon as the shield drops instead of living in the volume for ever.
class DownCollider : public engine::Component {
    DERBY_COMPONENT(DownCollider)
public:
    static constexpr float kDamage = 1000;

    engine::Ref<engine::Component> Gp; // the match HUD, found at start

    int hits = 0; // reading for scripts and tests

    DownCollider();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;

private:
    void strike(engine::Collider& other, bool staying);
};
