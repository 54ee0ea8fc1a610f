#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/ParticleSystem.h"
#include "engine/weapons/WeaponLauncher.h"

// The vehicle-mounted machine gun, on the player's vehicle and on opponents. Automatic mode
// picks a target by tag and distance, turns its barrels toward it and fires hit-scan shots
// at a fixed cadence while the target is inside range and cone; manual mode fires along the
// muzzle from Shooting_Button_Down until Shooting_Button_Up.
//
// Every gun is gated by the player's weapon launcher (its enemyCanShoot, up while the player's
// automatic aim holds a near target); with no launcher in the scene the gun's own permission
// decides.
class ShootController : public engine::Component {
    DERBY_COMPONENT(ShootController)
public:
    using ObjRef = engine::Ref<engine::GameObject>;
    using Clip = std::shared_ptr<engine::AudioClip>;

    // Metal and wood surfaces; everything else sounds and looks like concrete.
    static bool isMetal(const std::string& tag);
    static bool isWood(const std::string& tag);
    static constexpr float kTargetLostSeconds = 2.0f;

    ShootController();

    ObjRef GunGameObjectForDisable;
    float rang = 100;
    float shootAngle = 30;
    float rotationSpeed = 0.5f;
    float FiringSpeed = 0.5f;
    bool isTargeted = false;
    float damahevalue = 5;
    std::vector<ObjRef> targets;
    ObjRef bulletSpwanPoint;
    ObjRef currentTarget;
    std::vector<engine::Ref<engine::ParticleSystem>> muzzleFlash;
    // Draws each shot as a streak from the muzzle to where it hit or to the end of the range.
    engine::Ref<engine::ParticleSystem> tracer;
    ObjRef selectedTarget;
    bool AutoShootingMode = false;
    bool IsThisNPC = false;
    Clip machineGunSound;
    float shootMinVolume = 0.5f, shootMaxVolume = 0.7f;
    float shootMinSoundPitch = 0.7f, shootMaxSoundPitch = 0.8f;
    std::vector<Clip> MatelHitSound;
    std::vector<Clip> WoodHitSound;
    Clip ConcreteHitSound;
    engine::Prefab MatelSpark;
    engine::Prefab ConcreteParticals;
    std::vector<ObjRef> RotationObjects;
    float waitTime = 0;
    bool defaultRotation = false;
    engine::Ref<engine::WeaponLauncher> playerWeaponLauncher;
    // Layers the shot ray tests; the shooter's own vehicle is always skipped.
    engine::LayerMask shotLayers = engine::kAllLayers;

    void Shooting_Button_Down() { isTargeted = true; }
    void Shooting_Button_Up() { isTargeted = false; }
    void EnemyDie() { currentTarget.reset(); }
    engine::GameObject* CheckEnemyDistance();
    void StartShoot();
    void GunsRotation();
    void DefaultGunRoation();
    void ShootSoundCreater();
    void HitSoundCreater(const std::string& tag, engine::GameObject& parent);
    void HitParticalsInstentiater(const std::string& tag, const engine::Vector3& position,
                                  const engine::Quaternion& orientation);
    engine::Routine TargetLost();

    // The nearest solid object a ray from `from` along its forward axis meets within `range`,
    // never one of the hierarchy `shooter` is mounted in.
    // `point`, when given, receives where the ray met it (or the end of the range).
    static engine::GameObject* firstHit(const engine::Transform& from, float range, engine::LayerMask mask,
                                        const engine::Transform& shooter, engine::Vector3* point = nullptr);
    engine::GameObject* shotRay(engine::Vector3* point = nullptr) const;
    bool firePermitted();

    void start() override;
    void fixedUpdate() override;
    void onDisable() override;

private:
    bool inRangeAndCone(const engine::GameObject& target) const;
    void findLauncher();
};
