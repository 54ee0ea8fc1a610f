#pragma once
#include <array>
#include <string>

#include "engine/core/Prefab.h"

namespace engine {
class GameObject;
}

// The props and effects a match places around the cars: the explosive drum, the loose wood
// barrel with its tyres, the spark trigger on the player's bonnet, and the floating damage
// number every vehicle's damage manager shows.
struct LevelProps {
    static constexpr float kDrumDamage = 5;       // to the player's car, per contact
    static constexpr float kBarrelMass = 40;      // kg: a car shoves it aside
    static constexpr float kTyreMass = 15;        // kg
    static constexpr float kLooseKick = 120;      // N·s: a barrel or tyre hops when a car hits it
    static constexpr int kTyresPerBarrel = 2;

    // A drum that goes up in flames on a car's touch and is gone 2 s later; at (x, z) on the floor.
    static engine::GameObject& drum(engine::GameObject& parent, const std::string& name, const std::array<float, 2>& at);
    // A loose barrel (tagged "Wood") with a couple of loose tyres beside it, all free to roll.
    static engine::GameObject& woodBarrel(engine::GameObject& parent, const std::string& name,
                                          const std::array<float, 2>& at);
    // Gives a drum already built as an arena prop its blast (its mesh is the oil that goes).
    static void makeExplosive(engine::GameObject& drum);
    // The spark volume over the player's bonnet: sparks on touching an opponent or a fence.
    static void fitSparks(engine::GameObject& car, float width, float height, float length);
    // One floating damage number for a DamageManager to place on the HUD canvas.
    static engine::Prefab damageNumber();
};
