/*
 * Turns the engine's update and fixedUpdate hooks into two empty virtuals for subclasses to fill,
 * beside a target kept by Ref. A subclass that overrides a hook itself cuts off the matching
 * virtual unless it calls it.
 */
#pragma once
#include "engine/core/Ref.h"
#include "game/weapons/BaseWeapon.h"
#include "game/weapons/WeaponType.h"

// A projectile of the game: Processing() every frame, PhysicsProcessing() every physics step.
class Weapon : public BaseWeapon {
    DERBY_COMPONENT(Weapon)
public:
    ::WeaponType WeaponType = ::WeaponType::Standard;
    bool RigidbodyProjectile = false;

    virtual engine::GameObject* Target() const { return target_.get(); }
    virtual void Target(engine::GameObject* value) { target_ = value; }
    virtual void PhysicsProcessing() {}
    virtual void Processing() {}

    void fixedUpdate() override { PhysicsProcessing(); }
    void update() override { Processing(); }

protected:
    engine::Ref<engine::GameObject> target_;
};
