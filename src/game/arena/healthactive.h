#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Collider;
} // namespace engine

// A health pick-up: the player's vehicle, hurt, comes back to full health and the pick-up is
// gone for the rest of the match. At full health it stays; opponents never take it.
class healthactive : public engine::Component {
    DERBY_COMPONENT(healthactive)
public:
    float health = 100; // not read: the vehicle's own starting health is restored
    engine::Ref<engine::AudioSource> power_sound;

    bool taken = false; // reading for scripts and tests

    healthactive();

    void onTriggerEnter(engine::Collider& other) override;
};
