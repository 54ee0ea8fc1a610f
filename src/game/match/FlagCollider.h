#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Collider;
class GameObject;
} // namespace engine
class FlagsActiveDeactive;

// One flag of the arena: the first live vehicle of the player or an opponent to drive through
// it scores it, the flag goes away and the spawner shows the next. A vehicle is judged by its
// body, so a car whose several colliders enter scores once, and two cars in one step take
// one flag between them.
class FlagCollider : public engine::Component {
    DERBY_COMPONENT(FlagCollider)
public:
    engine::Ref<FlagsActiveDeactive> flagsActive;
    engine::Ref<engine::AudioSource> sound;

    // The vehicle an entering collider belongs to: its body's object, else its own.
    static engine::GameObject& vehicleOf(const engine::Collider& other);

    void onTriggerEnter(engine::Collider& other) override;
};
