#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collider;
class GameObject;
} // namespace engine

// Sparks on the player's vehicle while it scrapes an opponent or a fence: a trigger volume
// that shows the effect on entry and hides it 1.5 s later.
class HitColliderEffect : public engine::Component {
    DERBY_COMPONENT(HitColliderEffect)
public:
    static constexpr float kShowSeconds = 1.5f;

    engine::Ref<engine::GameObject> HitEffect;

    HitColliderEffect();

    void DisableObject();

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine hideLater();
};
