/*
 * Stores a box as centre and half size, deriving the corners when a test needs them.
 */
#pragma once
#include <algorithm>

#include "engine/core/Vector3.h"

namespace engine {

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center{};
    Vector3 extents{}; // half the size

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool contains(const Vector3& p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // Touching faces count as overlap, just as contains accepts points on a face.
    bool intersects(const Bounds& o) const {
        Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    // Needs lo <= hi on each axis, or extents turn negative. An axis from 2 to 6 gives centre 4,
    // extent 2.
    static Bounds fromMinMax(const Vector3& lo, const Vector3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

} // namespace engine
