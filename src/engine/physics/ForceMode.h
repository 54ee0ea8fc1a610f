#pragma once

namespace engine {

// How Rigidbody::addForce reads its vector.
enum class ForceMode {
    Force,          // newtons, acting through the next physics step only
    Acceleration,   // m/s², through the next step only, whatever the mass
    Impulse,        // N·s, at once
    VelocityChange, // m/s, at once, whatever the mass
};

} // namespace engine
