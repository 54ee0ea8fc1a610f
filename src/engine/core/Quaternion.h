#pragma once
#include "engine/core/Vector3.h"

namespace engine {

// Rotations. Angles are degrees; Euler angles apply Z, then X, then Y (yaw last), and a
// positive yaw turns +Z toward +X.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion euler(float xDeg, float yDeg, float zDeg);
    static Quaternion euler(const Vector3& e) { return euler(e.x, e.y, e.z); }
    static Quaternion angleAxis(float deg, const Vector3& axis);
    // Rotation whose +Z looks along forward with +Y as close to up as possible.
    static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    static Quaternion fromToRotation(const Vector3& from, const Vector3& to);
    static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg);
    static float angle(const Quaternion& a, const Quaternion& b);
    static float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    Quaternion operator*(const Quaternion& q) const;
    Vector3 operator*(const Vector3& v) const;
    Quaternion inverse() const { return {-x, -y, -z, w}; }
    Quaternion normalized() const;
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    bool operator==(const Quaternion& o) const = default;
};

} // namespace engine
