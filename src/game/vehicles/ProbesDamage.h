#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collision;
class GameObject;
} // namespace engine

// An arena prop that hurts the player's vehicle on contact and is removed 2 s after it was hit;
// a "Drum" prop also explodes. Opponents set it off but take no damage.
class ProbesDamage : public engine::Component {
    DERBY_COMPONENT(ProbesDamage)
public:
    static constexpr float kRemoveSeconds = 2;

    float damage = 5;
    engine::Ref<engine::GameObject> Explosion;
    engine::Ref<engine::GameObject> oil_object;
    bool isCollision = false;

    void onCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Routine removeLater();
};
