#pragma once
#include <btBulletCollisionCommon.h>

namespace engine::bullet {

// Bullet's clipping faces for box shapes: with them a box meets a triangle mesh or a convex
// hull with a whole contact patch instead of one jittery point a step; against boxes,
// spheres and capsules they are never read. Working them out costs about a million
// instructions a box size (kept per size after the first), so a world gives them to its
// boxes only from the first triangle mesh or hull it holds.
struct BoxFaces {
    // Whether a shape (or a compound's child) is one the faces are for.
    static bool wantedBy(const btCollisionShape& shape);
    // Gives the faces to the shape if it is a box, or to a compound's boxes.
    static void give(btCollisionShape& shape);
};

} // namespace engine::bullet
