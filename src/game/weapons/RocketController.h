#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

namespace engine {
class Collision;
class GameObject;
class Rigidbody;
}
class RocketSound;

// The homing missile the opponents' launchers fire: constant speed, at most `turn` degrees
// toward its target per physics step, `damage` to any vehicle it strikes, then an explosion.
// A target removed in flight is let go and the missile looks for the tag again. The target's
// WeaponAlarm hears while it is chased.
class RocketController : public engine::Component {
    DERBY_COMPONENT(RocketController)
public:
    std::string TargetTag = "Player";
    engine::Ref<engine::GameObject> rocketTraget;
    engine::Rigidbody* rocketRigidbody = nullptr;
    float turn = 2;            // degrees per physics step
    float rocketVelocity = 25; // m/s
    int damage = 10;
    engine::Prefab Explositin;
    engine::Ref<RocketSound> Sound; // given by the launcher
    engine::Ref<engine::GameObject> owner; // the launcher's vehicle, never struck
    float radius = 0.25f;

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onDestroy() override;

    bool exploded() const { return exploded_; }

private:
    engine::GameObject* target();
    void follow(engine::GameObject* t);
    engine::Ref<engine::GameObject> alarmed_;
    void strike(engine::GameObject& struck);
    bool exploded_ = false;
};
