#pragma once
#include <memory>

#include "content/ArenaData.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Prefab.h"
#include "engine/render/Mesh.h"

namespace engine {
class GameObject;
class Transform;
}

// The weapons' templates and fittings, built from primitives: rockets, missiles and their
// explosion, the pick-ups, the player's power-ups with the shield's visual, opponents'
// missile launchers, the VS air strike and the scene's rocket sound player. Sounds are made
// in code (ClipSynth).
struct WeaponPrefabs {
    static engine::Prefab explosion();
    static engine::Prefab rocket(bool airStrike);
    static engine::Prefab missile();
    static engine::GameObject& pickup(const ArenaData::Pickup& p, engine::Transform& parent);
    // CarController on the player's car: spawn and aim points, the shield sphere, the bursts.
    static void armPlayer(engine::GameObject& car);
    // A MissileSystem on the car's "MissileLauncher" mount.
    static void armMissiles(engine::GameObject& car);
    // Drop points over the arena and two planes; arena 2 is round, the others square.
    static engine::Prefab airStrike(bool roundArena);
    static engine::GameObject& rocketSound(engine::Transform* parent);

    static std::shared_ptr<engine::Mesh> sphere(float radius, int rings = 8, int segments = 14);
    static std::shared_ptr<engine::AudioClip> shieldUpSound();
    static std::shared_ptr<engine::AudioClip> shieldDownSound();
    static std::shared_ptr<engine::AudioClip> missileAlarmSound();
    static std::shared_ptr<engine::AudioClip> pickupSound();

    // Rockets and missiles: small and fast, seen through by the follow camera.
    static constexpr int kProjectileLayer = 9;
    static constexpr float kRocketSpeed = 60;     // m/s
    static constexpr float kMissileSpeed = 22;    // m/s: a car at full speed can still outrun one
    static constexpr float kMissileTurn = 1.5f;   // degrees per physics step
    static constexpr float kMissileLifetime = 12; // s: one that lost its target does not fly on forever
};
