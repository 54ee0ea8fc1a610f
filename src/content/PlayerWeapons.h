#pragma once

namespace engine {
class GameObject;
}

// The weapons kit's parts of a vehicle: the weapon alarm and damage bridge every vehicle
// carries and, on the player's, the kit's launcher with the automatic aim that drives it and
// the missile alarm's sound.
class PlayerWeapons {
public:
    // Automatic aim: targets within kAimDistance inside the cone; ones nearer than
    // kShotDistance when chosen keep the launcher's enemyCanShoot up (so opponents' guns fire).
    static constexpr float kAimDistance = 80;
    static constexpr float kShotDistance = 50;
    static constexpr float kAimAngle = 60;

    static void equipVehicle(engine::GameObject& root);
    static void equipPlayer(engine::GameObject& root);
};
