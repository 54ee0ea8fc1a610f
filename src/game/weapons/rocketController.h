#pragma once
#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class Collision;
class GameObject;
class Rigidbody;
}
class RocketSound;

// The straight rocket: fired from the player's car and dropped by the air strike. It leaves
// at `launchSpeed` along its forward axis, strikes the first thing in its path (a vehicle
// tagged "Enemy" or "Player" takes 50), explodes and is gone. A "Player" car passing through
// its proximity trigger takes 5 and the rocket flies on. The car that fired it is never hit.
class rocketController : public engine::Component {
    DERBY_COMPONENT(rocketController)
public:
    static constexpr float kStrikeDamage = 50;
    static constexpr float kPassDamage = 5;

    engine::Prefab explosion;
    // The one-step push rockets were once launched with; kept for templates that read it. The launch
    // is a speed now: a push's result depends on the body's mass, and a mass-light rocket
    // crossed a whole wall in one step.
    int force = 20000000;
    float launchSpeed = 60; // m/s
    float radius = 0.25f;   // of its solid collider, for the path sweep
    engine::Ref<RocketSound> sound; // found at start
    bool airStrikeRocket = false;
    engine::Ref<engine::GameObject> owner; // the car that fired it; none for the air strike

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onTriggerEnter(engine::Collider& other) override;

    bool exploded() const { return exploded_; }

private:
    void strike(engine::GameObject& struck);
    engine::Rigidbody* body_ = nullptr;
    bool exploded_ = false;
};
