#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collision;
class Rigidbody;
} // namespace engine

// A loose tyre: a vehicle that hits it sends it up and is itself knocked back along world -Z.
class tyrecollision : public engine::Component {
    DERBY_COMPONENT(tyrecollision)
public:
    engine::Ref<engine::Rigidbody> rb;
    float force = 3;

    void start() override;
    void onCollisionEnter(const engine::Collision& collision) override;
};
