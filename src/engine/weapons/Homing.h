#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Projectile;
class Rigidbody;

// Steers a projectile toward `target`: every physics step its velocity turns toward the target
// by at most `turnRate` × step degrees, keeping its speed, and the object faces along it.
// Homing stops for good once the target is removed or inactive.
class Homing : public Component {
    DERBY_COMPONENT(Homing)
public:
    Ref<GameObject> target;
    float turnRate = 90; // degrees per second

    bool homing() const { return !lost_; }
    void fixedUpdate() override;
    void awake() override;

private:
    Projectile* projectile_ = nullptr;
    Rigidbody* body_ = nullptr;
    bool lost_ = false;
};

} // namespace engine
