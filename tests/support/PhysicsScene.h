#pragma once
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace support {

// A runtime with only a physics world, stepping frames of one fixed step (0.02 s); without
// gravity unless asked, so that shots and projectiles fly straight.
struct PhysicsScene {
    engine::Runtime rt;
    engine::PhysicsWorld& world;
    explicit PhysicsScene(bool gravity = false);
    // Sets the game clock by hand, between frames.
    static void at(double t);
};

// A static box collider (no body) named `name` at pos.
engine::GameObject& box(const std::string& name, const engine::Vector3& pos, const engine::Vector3& size = {1, 1, 1},
                        engine::Transform* parent = nullptr);

// Hears "ApplyDamage" as the game's damage manager would and keeps each amount.
struct DamageLog : engine::Component {
    DERBY_COMPONENT(DamageLog)
public:
    std::vector<float> amounts;
    DamageLog();
};

} // namespace support
