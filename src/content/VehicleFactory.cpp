/*
 * Assembles cars in code: physics bodies, wheels, visuals, effects, health and control components,
 * all placed by formulas from a VehicleData. A prefab wraps the build routine, which creates the
 * root's components and children in one pass, handing pointers to earlier objects to the
 * components that need them. Measurements share one origin, the centre of the chassis box, so the
 * wheel mounts, ride height, gun and cabin agree only while they use the same chassis height. Gun
 * mounting is a separate entry point that adds a turret to a root. Both routines finish by putting
 * the objects they made on the vehicle layer.
 */
#include "content/VehicleFactory.h"

#include "content/GunModel.h"
#include "content/SceneParts.h"

#include <algorithm>

#include "content/PlayerWeapons.h"
#include "content/SkinPaints.h"
#include "content/VehicleModel.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "engine/render/ExplosionFlash.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinTexture.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefKey.h"
#include "game/audio/VehicleSounds.h"
#include "game/menu/CarSkinChange.h"
#include "game/state/Tags.h"
#include "game/vehicles/PlayerDriver.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/BrakeLights.h"
#include "game/vehicles/PaintWear.h"
#include "game/vehicles/CarCrashRules.h"
#include "game/vehicles/EnemyDamage.h"
#include "game/vehicles/HealthScript.h"
#include "game/vehicles/VehicleFeedback.h"
#include "game/vehicles/forceOnEnemyCarTrigger.h"
#include "game/vehicles/forceOnEnemyCars.h"
#include "game/weapons/ShootController.h"

using namespace engine;

namespace {

// Chassis proportions shared by the builder and rideHeight.
float chassisHeight(const VehicleData& d) { return d.bodySize.y * 0.55f; }

// Makes a child that is only drawn: it gets a mesh and a colour but no collider, so adding one
// leaves the car's physics shape alone. The child is returned so the caller can tag or hide it.
GameObject& visualBox(GameObject& parent, const std::string& name, const Vector3& size, const Vector3& local,
                      const Color& color) {
    GameObject& o = child(parent, name, local);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    o.addComponent<MeshRenderer>().color = color;
    return o;
}

// Reaches only the objects that exist at the time of the call, so it has to run after the last
// child is attached.
void setLayerRecursively(GameObject& o, int layer) {
    o.setLayer(layer);
    for (Transform* c : o.transform().children()) setLayerRecursively(c->gameObject(), layer);
}

} // namespace

// Wheels hang just below the chassis, so the AI's sensor rays (cast from axle height) pass
// under the car's own body.
constexpr float kMountBelowChassis = 0.05f;
// The resting wheel hub sits at 70% of the suspension's length below its mount: a suspension of
// 0.3 gives 0.21. The visual wheel centres and the ride height both use this value.
float VehicleFactory::restingTravel(const VehicleData& d) { return d.suspension * 0.7f; }

// Adds up the way from the root down to the ground: half the chassis, the mount gap, the resting
// travel and the wheel's radius. With body height 1, suspension 0.3 and radius 0.4 that is 0.275 +
// 0.05 + 0.21 + 0.4 = 0.935.
float VehicleFactory::rideHeight(const VehicleData& d) {
    return chassisHeight(d) * 0.5f + kMountBelowChassis + restingTravel(d) + d.wheelRadius;
}

Vector3 VehicleFactory::wheelMount(const VehicleData& d, int wheel) {
    // Odd indices are on the right and the first two at the front, so wheel 2 gets x = -1 and z =
    // -1, the rear left.
    const float x = wheel % 2 ? 1.0f : -1.0f, z = wheel < 2 ? 1.0f : -1.0f;
    // Lengthwise, 0.25 stays free between the tyre's edge and the end of the body: length 4 and
    // radius 0.4 put the hub at 1.35, the tyre's edge at 1.75 and the body's end at 2.
    return {x * (d.bodySize.x * 0.5f - 0.05f), -chassisHeight(d) * 0.5f - kMountBelowChassis,
            z * (d.bodySize.z * 0.5f - d.wheelRadius - 0.25f)};
}

Prefab VehicleFactory::prefab(const VehicleData& data, Driver driver) {
    // The lambda captures the data by value, so the prefab stays usable after the caller's
    // VehicleData is gone.
    return Prefab{data.name, {}, Quaternion::identity(),
                  [data, driver](GameObject& root) { build(root, data, driver); }};
}

namespace {

// The tuning of each gun kind (the look is the vehicle's, see GunModel).
// Opponents' turrets aim themselves and often fire at once, so they hit softer than the
// player's gun.
struct GunKind {
    // The table below fills these by position, so reordering the fields means reordering its rows.
    float damage, npcDamage, range, angle;
};
// Indexed by gun kind. Raising kGunKinds without adding a row would compile and leave a gun with
// zero damage and range. In each row the opponent's damage is a quarter of the player's.
const GunKind kGuns[VehicleFactory::kGunKinds] = {
    {6, 1.5f, 60, 30},
    {8, 2, 70, 30},
    {12, 3, 80, 25},
};
// Barrels turn this fraction of the remaining angle per second; the default is for turrets
// far slower than a car.
constexpr float kTurretTurnRate = 4.0f;

struct GunSounds {
    std::shared_ptr<AudioClip> shot, metal, wood, concrete;
};
// The clips are synthesized on the first call and then shared by all guns, so mounting another gun
// makes no new ones.
const GunSounds& gunSounds() {
    static const GunSounds s{ClipSynth::noiseBurst("gunshot", 0.12f, 31), ClipSynth::noiseBurst("hitMetal", 0.08f, 37),
                             ClipSynth::noiseBurst("hitWood", 0.1f, 41), ClipSynth::noiseBurst("hitConcrete", 0.1f, 43)};
    return s;
}

Prefab effectPrefab(const char* name, ParticleSystem::Preset preset) {
    return Prefab{name, {}, Quaternion::identity(), [preset](GameObject& root) {
                      auto& fx = root.addComponent<ParticleSystem>();
                      // The preset goes first so that the emitting and burst values set after it
                      // are the ones that stay.
                      fx.applyPreset(preset);
                      fx.emitting = false;
                      fx.burst = 16;
                  }};
}

} // namespace

// Builds the turret under its own mount object, then wires the barrel, muzzle and effects into the
// ShootController. The npc flag selects the damage, automatic shooting and whether the barrel is
// given to the controller to turn.
void VehicleFactory::mountGun(GameObject& root, const VehicleData& d, int kind, bool npc) {
    // Keeps the table lookup in bounds: -1 becomes 0 and 7 becomes 2.
    kind = std::clamp(kind, 0, kGunKinds - 1);
    const GunKind& k = kGuns[kind];
    // Half of this above the root is the chassis's top face. VehicleMeshBuilder keeps the hood low
    // around the same point (its gunZ and gunY), so moving the gun means changing both places.
    const float hb = chassisHeight(d);
    // On the hood, the barrels at a height that meets every car's cabin.
    GameObject& mount = child(root, "Gun", {0, hb * 0.5f, d.bodySize.z * 0.2f});
    GameObject& model = child(mount, "GunModel");
    const GunModel::Parts parts = GunModel::build(model, d.gun, kind);
    GameObject& barrel = *parts.barrel;
    GameObject& muzzle = *parts.muzzle;
    auto& flash = muzzle.addComponent<ParticleSystem>();
    flash.applyPreset(ParticleSystem::Preset::Flash);
    flash.emitting = false;
    // A child of its own, since the muzzle already carries the flash's particle system.
    GameObject& sparkPoint = child(muzzle, "MuzzleSparks");
    auto& sparks = sparkPoint.addComponent<ParticleSystem>();
    sparks.applyPreset(ParticleSystem::Preset::Sparks);
    sparks.emitting = false;
    auto& tracer = child(muzzle, "Tracer").addComponent<ParticleSystem>();
    tracer.applyPreset(ParticleSystem::Preset::Tracer);

    auto& gun = mount.addComponent<ShootController>();
    // The model rather than the mount: the mount carries this controller, which would be switched
    // off along with it.
    gun.GunGameObjectForDisable = &model;
    gun.bulletSpwanPoint = &muzzle;
    gun.muzzleFlash.emplace_back(flash);
    gun.muzzleFlash.emplace_back(sparks);
    gun.tracer = tracer;
    // For kind 1 this is 8 for the player and 2 for an opponent.
    gun.damahevalue = npc ? k.npcDamage : k.damage;
    gun.rang = k.range;
    gun.shootAngle = k.angle;
    gun.rotationSpeed = kTurretTurnRate;
    gun.AutoShootingMode = npc;
    gun.IsThisNPC = npc;
    // The player's list stays empty, so the controller has no barrel to turn and the gun keeps
    // pointing along the car.
    if (npc) gun.RotationObjects.emplace_back(barrel);
    const GunSounds& s = gunSounds();
    gun.machineGunSound = s.shot;
    gun.MatelHitSound = {s.metal};
    gun.WoodHitSound = {s.wood};
    gun.ConcreteHitSound = s.concrete;
    gun.MatelSpark = effectPrefab("MetalSpark", ParticleSystem::Preset::Sparks);
    gun.ConcreteParticals = effectPrefab("ConcreteDust", ParticleSystem::Preset::Dust);
    // Done here as well as in build, so a gun mounted on a finished car still lands on the vehicle
    // layer.
    setLayerRecursively(mount, kVehicleLayer);
}

void VehicleFactory::build(GameObject& root, const VehicleData& d, Driver driver) {
    const float w = d.bodySize.x, h = d.bodySize.y, l = d.bodySize.z;
    const float hb = chassisHeight(d);
    // The cabin takes what the chassis leaves: a height of 1 splits into 0.55 and 0.45.
    const float hc = h - hb;

    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(d.mass);
    rb.setCenterOfMass({0, -hb * 0.45f, 0}); // low, so it corners without tipping
    rb.setAngularDrag(0.3f);
    root.addComponent<BoxCollider>().setSize({w, hb, l});

    // Centred so that its floor meets the chassis's top face. For a height of 1 the centre is at
    // 0.275 + 0.225 = 0.5 and the cabin's top at 0.725.
    GameObject& cabin = child(root, "Cabin", {0, hb * 0.5f + hc * 0.5f, -l * 0.05f});
    cabin.setTag(Tags::EnemyCollider);
    cabin.addComponent<BoxCollider>().setSize({w * 0.85f, hc, l * 0.5f});

    auto& vc = root.addComponent<VehicleController>();
    vc.maxEngineForce = d.engineForce;
    vc.maxSpeed = d.maxSpeed;
    vc.maxSteerAngle = d.steerAngle;
    // Steering narrows to 35% at speed: 30 degrees becomes 10.5.
    vc.highSpeedSteerAngle = d.steerAngle * 0.35f;
    vc.minimumCollisionForce = 3.0f;
    vc.AIController = driver == Driver::AI;
    GameObject& sparks = child(root, "Sparks");
    auto& sparkFx = sparks.addComponent<ParticleSystem>();
    sparkFx.applyPreset(ParticleSystem::Preset::Sparks);
    sparkFx.emitting = false;
    // The callback keeps a Ref and tests it before use, so an empty one makes the call do nothing.
    vc.onSparks = [fx = Ref<ParticleSystem>(sparkFx)](const Vector3& at) {
        if (!fx) return;
        fx->transform().setPosition(at);
        // Added rather than assigned, so two contacts in quick succession ask for 48 particles
        // instead of the second replacing the first.
        fx->burst += 24;
    };

    // Wheels: the colliders on the root's children, the turning models apart so that hiding
    // the models leaves the car on its wheels.
    GameObject& models = child(root, "WheelModels");
    const float r = d.wheelRadius;
    // This order has to match wheelMount's numbering and the assignments after the loop, or a
    // wheel would be placed at one corner and controlled as another.
    const char* const names[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
    Ref<WheelCollider> wheels[4];
    GameObject* wheelModels[4] = {};
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        GameObject& wo = child(root, names[i], wheelMount(d, i));
        auto& wc = wo.addComponent<WheelCollider>();
        wc.radius = r;
        wc.suspensionDistance = d.suspension;
        wc.suspensionStiffness = d.stiffness;
        wc.frictionSlip = d.friction;
        wc.steer = front;
        // The rear wheels always drive; the front ones join in for indices 2, 5, 8 and so on.
        wc.power = !front || d.index % 3 == 2; // some vehicles drive all four wheels
        wc.handbrake = !front;
        GameObject& model = VehicleModel::addWheel(models, d, std::string(names[i]) + "Model", wo.transform().localPosition());
        // The collider and its model sit in different branches of the hierarchy, so this pointer
        // is what ties them together.
        wc.wheelModel = &model;
        wheels[i] = &wc;
        wheelModels[i] = &model;
    }
    vc.FrontLeftWheelCollider = wheels[0];
    vc.FrontRightWheelCollider = wheels[1];
    vc.RearLeftWheelCollider = wheels[2];
    vc.RearRightWheelCollider = wheels[3];

    // Visuals: intact body, and the wreck shown after destruction.
    GameObject& intact = child(root, "Intact");
    // The paint: a material the skin component swaps the texture of (the player's saved
    // skin, or a drawn one for an opponent).
    auto paintJob = std::make_shared<Material>();
    // Needs at least one paint in the list, since front() has no valid result on an empty one.
    paintJob->setMainTexture(SkinPaints::forVehicle(d).front());
    const VehicleModel::Body body = VehicleModel::addBody(intact, d, paintJob);
    auto& skins = root.addComponent<CarSkinChange>();
    skins.player = driver == Driver::Player;
    skins.enemy = driver == Driver::AI;
    skins.carindex = d.index;
    // The same Material object goes to the body, this component and PaintWear, so a change made to
    // it by one shows on the body. Giving one of them a copy would break that link.
    skins.carMaterial = paintJob;
    skins.carSkins = SkinPaints::forVehicle(d);
    root.addComponent<BrakeLights>().lamps = body.taillights;
    GameObject& wreck = child(root, "Wreck");
    // Shrinking the height to 90% and lowering it by 5% keeps the underside level with the chassis
    // collider's: -0.05 - 0.45 = -0.5 of its height.
    visualBox(wreck, "Chassis", {w, hb * 0.9f, l * 0.95f}, {0, -hb * 0.05f, 0}, {0.15f, 0.13f, 0.12f, 1});
    visualBox(wreck, "CabinShell", {w * 0.8f, hc * 0.6f, l * 0.45f}, {0, hb * 0.5f + hc * 0.3f, 0},
              {0.1f, 0.1f, 0.1f, 1});
    // A child of the wreck, so the blast is inactive along with it until the wreck is activated.
    auto& blast = child(wreck, "Explosion", {0, hb * 0.5f, 0}).addComponent<ParticleSystem>();
    blast.applyPreset(ParticleSystem::Preset::Explosion);
    blast.gameObject().addComponent<ExplosionFlash>();
    wreck.setActive(false);
    GameObject& smoke = child(root, "Smoke", {0, hb * 0.5f, l * 0.4f});
    smoke.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Smoke);
    smoke.setActive(false);

    // Heights count from the chassis centre, not the ground: on a body of height 1 the bar is at
    // 1.8 while the cabin ends at 0.725.
    GameObject& bar = visualBox(root, "HealthBar", {1.6f, 0.15f, 1.0f}, {0, h + 0.8f, 0}, {0.1f, 0.9f, 0.2f, 1});
    bar.setTag(Tags::Health);
    GameObject& friendSign = visualBox(root, "VsFriendSign", {0.5f, 0.5f, 0.5f}, {0, h + 1.4f, 0}, {0.1f, 0.4f, 1, 1});
    friendSign.setTag(Tags::Health);
    friendSign.setActive(false);
    // Shares its spot with the friend sign, so only one of the two should be active at a time.
    GameObject& enemySign = visualBox(root, "VsEnemySign", {0.5f, 0.5f, 0.5f}, {0, h + 1.4f, 0}, {1, 0.15f, 0.1f, 1});
    enemySign.setTag(Tags::Health);
    enemySign.setActive(false);
    GameObject& mark = child(root, "IndicationMark", {0, h + 1.2f, 0});
    mark.setTag(Tags::Health);
    GameObject& launcher = child(root, "MissileLauncher", {0, h, -l * 0.3f});

    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;
    source.maxDistance = 80;

    auto& health = root.addComponent<HealthScript>();
    health.startingHealth = d.health;
    // Set together with the starting value, so the car is at full health as soon as it is built.
    health.currentHealth = d.health;
    health.destroyedObjects = &wreck;
    health.NotDestroyedObjects = &intact;
    health.HealthBar = &bar;
    health.SmokeParticle = &smoke;
    health.Wheel = &models;
    health.vsModeFrndSign = &friendSign;
    health.vsModeEnemySign = &enemySign;
    health.indicationMark = &mark;
    health.missileLaunchSys = &launcher;
    root.addComponent<PaintWear>().paint = paintJob;
    health.DestroySoundClip = ClipSynth::noiseBurst("explosion", 1.2f, static_cast<uint32_t>(d.index + 7));

    root.addComponent<CarCrashRules>(); // after the controller: its start runs after the controller's
    PlayerWeapons::equipVehicle(root);
    // The player's extra equipment comes on top of what every vehicle has just received.
    if (driver == Driver::Player) PlayerWeapons::equipPlayer(root);

    auto& damage = root.addComponent<EnemyDamage>();
    damage.useDamage = true;
    // The turning models, not the collider mounts: the meshes hang under the models.
    damage.FrontLeftWheelTransform = wheelModels[0];
    damage.FrontRightWheelTransform = wheelModels[1];
    damage.RearLeftWheelTransform = wheelModels[2];
    damage.RearRightWheelTransform = wheelModels[3];

    root.addComponent<forceOnEnemyCars>();
    // Above axle height: the AI's rays would otherwise start inside it.
    GameObject& field = child(root, "PushField", {0, hb * 0.5f + h * 0.5f, l * 0.5f + 1.5f});
    auto& trigger = field.addComponent<BoxCollider>();
    // Reaches from the nose to 3 ahead of it, at twice the car's width. Its lower edge is level
    // with the chassis's top face, clear of the wheel mounts below.
    trigger.setSize({w * 2.0f, h, 3.0f});
    // A trigger reports overlaps without blocking, so the field does not act as a solid wall in
    // front of the car.
    trigger.setTrigger(true);
    field.addComponent<forceOnEnemyCarTrigger>().carController = &vc;

    root.addComponent<VehicleSounds>();
    root.addComponent<VehicleFeedback>();
    if (driver == Driver::Player) root.addComponent<PlayerDriver>();
    // The inverted bit leaves every layer except the vehicles' in the mask.
    if (driver == Driver::AI) root.addComponent<AICarController>().obstacleLayers = ~layerBit(kVehicleLayer);
    // Has to stay last: a child attached after this call keeps its own layer, and the AI's rays
    // could then hit it.
    setLayerRecursively(root, kVehicleLayer);
}
