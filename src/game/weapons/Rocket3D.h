#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Collider;
}
class GamePlayHud;

// A rocket pick-up lying in the arena: the player's car driving through its trigger adds one
// rocket to the HUD's stock and the pick-up goes away for the rest of the match.
class Rocket3D : public engine::Component {
    DERBY_COMPONENT(Rocket3D)
public:
    engine::Ref<GamePlayHud> Gp; // found on contact
    engine::Ref<engine::AudioSource> sound;

    void onTriggerEnter(engine::Collider& other) override;
};
