/*
 * Builds the game's weapons out of primitive shapes, particles, synthesised sounds and the
 * gameplay components that drive them. Projectiles, explosions and the air strike are returned as
 * prefabs whose lambda fills in the root object it is given; pick-ups, the player's gear and
 * missile launchers are built straight into the scene. Prefabs nest: a rocket or missile carries
 * the explosion, and the air strike and the cars carry the projectile they fire. Objects to be
 * shown later are created inactive and handed to their component by pointer, so they must live as
 * long as it uses them.
 */
#include "content/WeaponPrefabs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/SceneParts.h"
#include "content/VehicleFactory.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ExplosionFlash.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/RocketSound.h"
#include "game/state/Tags.h"
#include "game/weapons/AirStrike.h"
#include "game/weapons/CarController.h"
#include "game/weapons/MissileSystem.h"
#include "game/weapons/PlaneMovement.h"
#include "game/weapons/Rocket3D.h"
#include "game/weapons/RocketController.h"
#include "game/weapons/ShieldController.h"
#include "game/weapons/WingsRotation.h"
#include "game/weapons/rocketController.h"
#include "game/weapons/shield3D.h"

using namespace engine;

namespace {

void look(GameObject& o, const std::shared_ptr<Mesh>& mesh, const Color& color, bool shadows = true) {
    o.addComponent<MeshFilter>().mesh = mesh;
    auto& r = o.addComponent<MeshRenderer>();
    r.color = color;
    r.castShadows = shadows;
}

// Stays inactive until the component holding it switches it on, so building a car sets off no
// sparks. The preset goes first because the colour set after it has to win.
GameObject& burst(Transform& parent, const std::string& name, const Color& color, float y) {
    GameObject& o = child(parent, name, {0, y, 0});
    auto& fx = o.addComponent<ParticleSystem>();
    fx.applyPreset(ParticleSystem::Preset::Sparks);
    fx.startColor = color;
    o.setActive(false);
    return o;
}

// A projectile body: no gravity (it flies straight or steers), a small solid sphere.
void projectileBody(GameObject& root, float length, const Color& color) {
    root.setLayer(WeaponPrefabs::kProjectileLayer);
    auto& rb = root.addComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setMass(10);
    // Keeps the physics from putting a slow or briefly still projectile to rest in mid-flight.
    rb.setCanSleep(false);
    root.addComponent<SphereCollider>().setRadius(0.25f);
    GameObject& body = child(root.transform(), "Body");
    look(body, MeshPrimitives::box({0.3f, 0.3f, length}), color);
    // Sits at the tail, since the body is centred on the root: a length of 1.2 puts it at z -0.6.
    // The smoke is directed along -z, away from the flight.
    GameObject& flame = child(root.transform(), "Flame", {0, 0, -length * 0.5f});
    auto& fx = flame.addComponent<ParticleSystem>();
    fx.applyPreset(ParticleSystem::Preset::Smoke);
    fx.direction = {0, 0, -1};
    fx.lifetime = 0.6f;
}

} // namespace

// Lays a grid of (rings + 1) x (segments + 1) vertices from the top pole to the bottom one and
// joins neighbours into quads. Both counts must be at least 1, as they are divided by. The
// pick-up's 6 rings and 10 segments give 7 x 11 = 77 vertices and 120 triangles.
std::shared_ptr<Mesh> WeaponPrefabs::sphere(float radius, int rings, int segments) {
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = v * 3.1415927f;
        // Runs to `segments` inclusive: the last column repeats the first one's place but has u =
        // 1, so the texture closes at the seam instead of running backwards across the last strip.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float theta = u * 6.2831853f;
            const Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.insert(m->uvs.end(), {u, v});
        }
    }
    const uint32_t row = static_cast<uint32_t>(segments) + 1;
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // `a` is a vertex and `b` the one a ring below it. With 10 segments a row is 11 long,
            // so the first quad has a = 0, b = 11 and gives triangles 0, 1, 11 and 1, 12, 11. Both
            // keep the same winding, so they face the same way. In the rows at the poles one
            // triangle of each quad collapses to almost nothing, which does no harm to the shape.
            const uint32_t a = r * row + s, b = a + row;
            m->triangles.insert(m->triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    m->recalculateBounds();
    return m;
}

std::shared_ptr<AudioClip> WeaponPrefabs::shieldUpSound() {
    return ClipSynth::sweep("ShieldUpSound", 220, 880, 0.45f, ClipSynth::Wave::Triangle, {0.01f, 0.1f, 0.6f, 0.2f}, 0.4f);
}
std::shared_ptr<AudioClip> WeaponPrefabs::shieldDownSound() {
    return ClipSynth::sweep("ShieldDownSound", 880, 180, 0.5f, ClipSynth::Wave::Triangle, {0.01f, 0.1f, 0.6f, 0.25f}, 0.4f);
}
std::shared_ptr<AudioClip> WeaponPrefabs::missileAlarmSound() {
    // Two short beeps; it loops while the missile flies.
    return ClipSynth::arpeggio("MissileAlarmSound", {1320, 0, 1320, 0}, 0.12f, ClipSynth::Wave::Square,
                               {0.002f, 0.02f, 0.8f, 0.02f}, 0.25f);
}
std::shared_ptr<AudioClip> WeaponPrefabs::pickupSound() {
    return ClipSynth::arpeggio("PickupSound", {660, 880, 1320}, 0.07f, ClipSynth::Wave::Sine, {}, 0.4f);
}

Prefab WeaponPrefabs::explosion() {
    return Prefab{"Explosion", {}, Quaternion::identity(), [](GameObject& root) {
                      root.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Explosion);
                      // A bright core that swells and fades, then smoke that rises after it.
                      child(root.transform(), "Fireball").addComponent<ParticleSystem>().applyPreset(
                          ParticleSystem::Preset::Fireball);
                      auto& smoke = child(root.transform(), "Smoke").addComponent<ParticleSystem>();
                      smoke.applyPreset(ParticleSystem::Preset::Smoke);
                      // Set after the preset, which would overwrite them: no steady stream, just
                      // one puff of 24 particles.
                      smoke.rate = 0;
                      smoke.burst = 24;
                      smoke.speed = 2.5f;
                      smoke.spread = 0.8f;
                      smoke.startSize = 1.5f;
                      smoke.endSize = 4.5f;
                      smoke.lifetime = 2.2f;
                      smoke.startColor = {0.2f, 0.18f, 0.16f, 0.75f};
                      root.addComponent<ExplosionFlash>();
                      // Counts for the whole object, so it must stay above the smoke's 2.2 second
                      // lifetime if that is raised.
                      destroy(root, 3.2f); // the smoke has faded by then
                  }};
}

Prefab WeaponPrefabs::rocket(bool airStrike) {
    // `airStrike` is captured by value because the lambda runs after this call has returned.
    return Prefab{airStrike ? "AirStrikeRocket" : "Rocket", {}, Quaternion::identity(), [airStrike](GameObject& root) {
                      projectileBody(root, 1.2f, {0.85f, 0.85f, 0.8f, 1});
                      // A trigger sphere of radius 2 around the solid one of 0.25, so the rocket
                      // can notice a near miss as well as a hit. It is on a child, which keeps the
                      // two colliders apart.
                      GameObject& near = child(root.transform(), "Proximity");
                      auto& t = near.addComponent<SphereCollider>();
                      t.setRadius(2);
                      t.setTrigger(true);
                      // Not the class that missile() uses: rocketController and RocketController
                      // differ only in the case of their first letter, as do their headers.
                      auto& r = root.addComponent<rocketController>();
                      r.explosion = explosion();
                      r.launchSpeed = kRocketSpeed;
                      r.airStrikeRocket = airStrike;
                      destroy(root, 8); // one that flew out of the arena
                  }};
}

Prefab WeaponPrefabs::missile() {
    return Prefab{"Missile", {}, Quaternion::identity(), [](GameObject& root) {
                      projectileBody(root, 0.9f, {0.8f, 0.2f, 0.15f, 1});
                      auto& m = root.addComponent<RocketController>();
                      m.turn = kMissileTurn;
                      m.rocketVelocity = kMissileSpeed;
                      m.Explositin = explosion();
                      // The alarm is on the missile itself, so it travels with it and ends when
                      // the missile is destroyed. It is positional, which lets the player hear the
                      // missile draw nearer.
                      auto& alarm = root.addComponent<AudioSource>();
                      alarm.clip = missileAlarmSound();
                      alarm.loop = true;
                      alarm.playOnAwake = true;
                      alarm.spatialBlend = 1;
                      alarm.minDistance = 4;
                      alarm.maxDistance = 80;
                      destroy(root, kMissileLifetime);
                  }};
}

// The arena data gives two coordinates, used as x and z; the height is fixed at 1. A kind other
// than "shield" becomes a rocket pick-up.
GameObject& WeaponPrefabs::pickup(const ArenaData::Pickup& p, Transform& parent) {
    const bool shield = p.kind == "shield";
    GameObject& o = child(parent, shield ? "ShieldPickup" : "RocketPickup", {p.position[0], 1.0f, p.position[1]});
    o.setTag(Tags::Pickup);
    auto& trigger = o.addComponent<BoxCollider>();
    trigger.setSize({2.5f, 2, 2.5f});
    trigger.setTrigger(true);
    GameObject& visual = child(o.transform(), "Visual");
    if (shield) look(visual, sphere(0.7f, 6, 10), {0.3f, 0.7f, 1, 0.8f});
    else look(visual, MeshPrimitives::box({0.4f, 0.4f, 1.4f}), {1, 0.45f, 0.1f, 1});
    // The sound sits beside the pick-up: it plays as the pick-up is taken away.
    GameObject& voice = child(parent, o.name() + "Sound", o.transform().localPosition());
    auto& source = voice.addComponent<AudioSource>();
    source.clip = pickupSound();
    source.spatialBlend = 1;
    source.maxDistance = 60;
    if (shield) o.addComponent<shield3D>().sound = &source;
    else o.addComponent<Rocket3D>().sound = &source;
    return o;
}

// Places the gear by the car's collider, so call it once the BoxCollider has its final size;
// without one, a 2 x 1 x 4 box is assumed. For that size the rocket starts at (0, 0.6, 3), one
// unit beyond the front face at z = 2.
void WeaponPrefabs::armPlayer(GameObject& car) {
    Vector3 size{2, 1, 4};
    if (auto* box = car.getComponent<BoxCollider>()) size = box->size();
    auto& pu = car.addComponent<CarController>();
    Transform& t = car.transform();
    // In front of the bumper, so the rocket starts clear of its own car.
    pu.rocketinstiatepos = &child(t, "RocketSpawn", {0, size.y * 0.6f, size.z * 0.5f + 1.0f});
    // Same x and height as the spawn point, so the line between them runs straight along the car's
    // forward axis.
    pu.lookat = &child(t, "RocketAim", {0, size.y * 0.6f, size.z * 0.5f + 40});
    pu.rocket = rocket(false);
    GameObject& shield = child(t, "Shield", {0, size.y * 0.5f, 0});
    // The radius is half the longer side plus a margin: 4 x 0.5 + 0.8 = 2.8 for the default size,
    // enough to enclose the corners of the box. No shadow, as a see-through bubble should not
    // darken the car.
    look(shield, sphere(std::max(size.x, size.z) * 0.5f + 0.8f), {0.35f, 0.7f, 1, 0.3f}, false);
    shield.addComponent<ShieldController>();
    shield.setActive(false);
    pu.Shield = &shield;
    pu.shieldDownSound = shieldDownSound();
    pu.healthPar = &burst(t, "HealthBurst", {0.3f, 1, 0.3f, 1}, size.y);
    pu.rocketPar = &burst(t, "RocketBurst", {1, 0.5f, 0.1f, 1}, size.y);
    pu.shieldPar = &burst(t, "ShieldBurst", {0.3f, 0.7f, 1, 1}, size.y);
}

// Uses the car's own "MissileLauncher" if a direct child has that name (the last one, if several
// do), else makes one at height 2. Call it once a car: each call raises the mount by another unit
// and adds a further pod and MissileSystem.
void WeaponPrefabs::armMissiles(GameObject& car) {
    GameObject* mount = nullptr;
    for (Transform* c : car.transform().children())
        if (c->gameObject().name() == "MissileLauncher") mount = &c->gameObject();
    if (!mount) mount = &child(car.transform(), "MissileLauncher", {0, 2, 0});
    GameObject& pod = child(mount->transform(), "Pod", {0, 0.2f, 0});
    look(pod, MeshPrimitives::box({0.6f, 0.4f, 1.2f}), {0.25f, 0.25f, 0.25f, 1});
    // Fired upward and forward, clear of its own car; the missile turns onto the target.
    mount->transform().setLocalRotation(Quaternion::euler(-20, 0, 0));
    // Added to where the mount already is, so a launcher placed by the vehicle keeps its x and z.
    // The fallback mount ends up at height 3.
    mount->transform().setLocalPosition(mount->transform().localPosition() + Vector3{0, 1.0f, 0});
    mount->addComponent<MissileSystem>().missile = missile();
}

Prefab WeaponPrefabs::airStrike(bool roundArena) {
    return Prefab{roundArena ? "AirStrike3" : "AirStrike1and2", {}, Quaternion::identity(), [roundArena](GameObject& root) {
                      auto& a = root.addComponent<AirStrike>();
                      a.airStrikeWait = 20;
                      a.rocketLimit = 9;
                      a.totalRocketPos = 9;
                      a.rocket = rocket(true);
                      GameObject& points = child(root.transform(), "RocketPos");
                      // A line of points across the arena (a diagonal of the round one), rockets
                      // pointing straight down.
                      for (int i = 0; i < 10; ++i) {
                          // Ten points 8 apart, from -36 to 36 and so centred on the arena. The
                          // straight line runs from (-36, -14.4) to (36, 14.4) in x and z; the
                          // round arena scales both axes by 0.7, from (-25.2, -25.2) to (25.2,
                          // 25.2), which keeps the ends about 35.6 from the centre.
                          const float f = -36 + 8.0f * static_cast<float>(i);
                          const Vector3 at = roundArena ? Vector3{f * 0.7f, 0, f * 0.7f} : Vector3{f, 0, f * 0.4f};
                          GameObject& p = child(points.transform(), "Drop" + std::to_string(i), at);
                          // A quarter turn about x points the forward axis down, the way the
                          // rocket is to fly.
                          p.transform().setLocalRotation(Quaternion::euler(90, 0, 0));
                      }
                      a.rocketPos = &points;
                      for (int i = 0; i < 2; ++i) {
                          // Mirrors the second plane's route, so the two cross the arena in
                          // opposite directions: plane 0 goes from (120, 15, -30) to (-120, 15,
                          // 30), plane 1 the other way.
                          const float side = i == 0 ? -1.0f : 1.0f;
                          GameObject& plane = child(root.transform(), "Plane" + std::to_string(i), {-120 * side, 15, 30 * side});
                          look(plane, MeshPrimitives::box({2, 1, 9}), {0.5f, 0.55f, 0.5f, 1});
                          look(child(plane.transform(), "Wings"), MeshPrimitives::box({14, 0.3f, 2}), {0.45f, 0.5f, 0.45f, 1});
                          // The fuselage is 9 long, so its nose is at 4.5 and the propeller turns
                          // just ahead of it.
                          GameObject& prop = child(plane.transform(), "Propeller", {0, 0, 4.8f});
                          look(prop, MeshPrimitives::box({3, 0.2f, 0.1f}), {0.1f, 0.1f, 0.1f, 1});
                          prop.addComponent<WingsRotation>();
                          // Hung on the root, not on the plane, or the target would move along
                          // with the plane and never be reached. Sharing a parent also lets the
                          // two local positions be subtracted to get the heading.
                          GameObject& to = child(root.transform(), "PlaneTarget" + std::to_string(i), {120 * side, 15, -30 * side});
                          plane.transform().setLocalRotation(Quaternion::lookRotation(to.transform().localPosition() -
                                                                                      plane.transform().localPosition()));
                          auto& fly = plane.addComponent<PlaneMovement>();
                          fly.targetPoint = &to;
                          fly.speed = 12;
                          plane.setActive(false);
                          a.Plane.emplace_back(&plane);
                      }
                  }};
}

// Only creates the object under `parent`; RocketSound::createOn equips it.
GameObject& WeaponPrefabs::rocketSound(Transform* parent) {
    GameObject& o = GameObject::create("RocketSound", parent);
    RocketSound::createOn(o);
    return o;
}
