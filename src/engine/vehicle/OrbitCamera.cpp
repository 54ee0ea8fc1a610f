/*
 * Turns input and idle time into yaw and pitch each frame, then places the camera on a sphere
 * round the target's pivot.
 */
#include "engine/vehicle/OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

Vector3 OrbitCamera::pivot() const {
    GameObject* t = target.get();
    return (t ? t->transform().position() : Vector3::zero()) + Vector3::up() * lookHeight;
}

void OrbitCamera::lateUpdate() {
    float dt = Time::unscaledDeltaTime();
    bool input = std::abs(yawInput) > 1e-3f || std::abs(pitchInput) > 1e-3f;
    idle_ = input ? 0 : idle_ + dt;
    yaw += std::clamp(yawInput, -1.0f, 1.0f) * turnSpeed * dt;
    pitch += std::clamp(pitchInput, -1.0f, 1.0f) * turnSpeed * dt;
    if (!input && idle_ >= autoRotateDelay) yaw += autoRotateSpeed * dt;
    yaw = std::fmod(yaw, 360.0f);
    pitch = std::clamp(pitch, minPitch, maxPitch);
    Quaternion q = Quaternion::euler(pitch, yaw, 0);
    Vector3 at = pivot();
    // The offset turns by the same q the camera gets, so its forward axis passes through the
    // pivot; at yaw and pitch 0 it sits distance metres along -Z.
    transform().setPositionAndRotation(at + q * Vector3{0, 0, -distance}, q);
}

} // namespace engine
