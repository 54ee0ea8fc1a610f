#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/weapons/Weapon.h"

namespace engine {
class Projectile;
}

// The weapons kit's self-steering missile: flies along its forward axis at a ramping speed
// with random jitter (moved by the kit's Projectile next to it), turns toward its Target, drops
// a target that leaves its lock cone, can seek the nearest target in the cone by itself, and
// goes off half a second before its LifeTime ends. The target's WeaponAlarm knows while it
// follows it.
class MoverMissile : public Weapon {
    DERBY_COMPONENT(MoverMissile)
public:
    float Damping = 3;
    float Speed = 80;
    float SpeedMax = 80;
    float SpeedMult = 1;
    engine::Vector3 Noise{20, 20, 20};
    float TargetLockDirection = 0.5f;
    int DistanceLock = 70;
    bool Seeker = false;
    float LifeTime = 5;
    bool locked = false;
    double timeCount = 0;
    engine::Ref<engine::Projectile> mRigidbody;

    using Weapon::Target;
    void Target(engine::GameObject* value) override;
    void SetFollowAlarm(engine::GameObject* obj, bool begin);
    void SetTargetForSeek();

    void PhysicsProcessing() override;
    void Processing() override;

    void start() override;
    void onDestroy() override;
};
