#pragma once
#include "game/weapons/DamageManager.h"

// The player's DamageManager: touching the ground (an object tagged "Ground" entering its
// trigger) costs GroundDamage.
class PlayerDamageManager : public DamageManager {
    DERBY_COMPONENT(PlayerDamageManager)
public:
    float GroundDamage = 50;

    void onTriggerEnter(engine::Collider& other) override;
};
