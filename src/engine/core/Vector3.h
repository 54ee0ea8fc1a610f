/*
 * Holds three floats and the vector arithmetic on them, with y as up and z as forward. Functions
 * that divide by a length test it first and return a fixed result when it is close to zero, while
 * operator/ leaves that check to its caller. Angles are in degrees, and signedAngle takes its size
 * from angle and its sign from a cross product.
 */
#pragma once
#include <cmath>

namespace engine {

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Compares the components exactly, so results that differ by rounding are not equal.
    constexpr bool operator==(const Vector3& o) const = default;

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root; compare it with a squared limit.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        // A vector too short to have a reliable direction gives zero, so the result is not always
        // of length 1.
        return m > 1e-5f ? *this / m : Vector3{};
    }

    static constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
        // The order of the arguments sets the sign: right cross up is forward, up cross right is
        // back.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
        // Held to 0 to 1, so the result never runs past either end.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    static constexpr Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 moveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // Returns the target itself when it is within reach, so there is no overshoot: from 0 to
        // 10, a step of 3 gives 3 and a step of 12 gives 10. The second test keeps the division
        // below away from a zero length when maxDelta is negative.
        if (m <= maxDelta || m < 1e-9f) return target;
        return cur + d / m * maxDelta;
    }
    static Vector3 project(const Vector3& v, const Vector3& onNormal) {
        // Dividing by the squared length lets onNormal have other lengths than 1. For v (3, 4, 0)
        // on (2, 0, 0) the dot product is 6 and s is 4, so the factor 1.5 gives (3, 0, 0).
        float s = dot(onNormal, onNormal);
        return s < 1e-12f ? Vector3{} : onNormal * (dot(v, onNormal) / s);
    }
    static Vector3 projectOnPlane(const Vector3& v, const Vector3& n) { return v - project(v, n); }
    // Unsigned angle in degrees.
    static float angle(const Vector3& a, const Vector3& b);
    // Signed angle in degrees about axis.
    static float signedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline float Vector3::angle(const Vector3& a, const Vector3& b) {
    float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    float c = dot(a, b) / d;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) * 57.29577951308232f;
}

inline float Vector3::signedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = angle(from, to);
    // The cross product points along the axis for a positive turn: right to up is 90 about forward
    // and -90 about back. A dot product of zero keeps the angle positive.
    float s = dot(axis, cross(from, to));
    return s < 0 ? -a : a;
}

} // namespace engine
