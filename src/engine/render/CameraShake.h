#pragma once
#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

// One camera shake at a time. The envelope rises linearly from its start level to 1 over
// fadeIn, then falls linearly to 0 over fadeOut (scaled time: a paused game holds the shake).
// The offset is smooth noise moving `roughness` times per second, scaled by magnitude ×
// envelope × the influences: positionOffset() in metres, rotationOffset() in degrees about
// each axis. The camera's owner adds them to the camera's pose after placing it.
//
// A new shake replaces the running one unless that one is stronger at the moment (then the new
// one is dropped); a replacing shake starts its fade-in from the running shake's present
// amplitude, so the camera never jumps.
class CameraShake : public Component {
    DERBY_COMPONENT(CameraShake)
public:
    // Returns whether the shake was taken.
    bool ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime,
                   const Vector3& positionInfluence = {0.15f, 0.15f, 0.15f},
                   const Vector3& rotationInfluence = {1, 1, 1});
    void stop();

    bool shaking() const { return active_; }
    // magnitude × envelope now.
    float amplitude() const;
    float envelope() const;
    Vector3 positionOffset() const { return position_; }
    Vector3 rotationOffset() const { return rotation_; }
    Quaternion rotationOffsetQuaternion() const { return Quaternion::euler(rotation_); }

    // Advances the shake by dt (update() uses the scaled frame time).
    void advance(float dt);
    void update() override;

private:
    float magnitude_ = 0, roughness_ = 0, fadeIn_ = 0, fadeOut_ = 0;
    float startLevel_ = 0;
    float elapsed_ = 0;
    float tick_ = 0;
    Vector3 posInfluence_{}, rotInfluence_{};
    Vector3 position_{}, rotation_{};
    bool active_ = false;
};

} // namespace engine
