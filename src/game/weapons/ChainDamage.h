#pragma once
#include "engine/core/Prefab.h"
#include "game/weapons/BaseWeapon.h"

// A damage source that, when it starts, throws chain effects toward the targets in front of it:
// one toward each target nearer than every target seen before it, at most NumberChain + 1.
class ChainDamage : public BaseWeapon {
    DERBY_COMPONENT(ChainDamage)
public:
    engine::Prefab Effect;
    float Damage = 20;
    engine::Prefab ChainObject;
    int NumberChain = 5;
    int Distance = 100;
    float Direction = 0.5f; // least dot product of the forward axis with the way to a target

    // The chains made by Initialize, in order.
    std::vector<engine::Ref<engine::GameObject>> chains;

    void Initialize() override;
};
