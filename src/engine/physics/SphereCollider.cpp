/*
 * Builds Bullet's sphere from the collider's radius, and each setter stores its value before
 * reporting the change through shapeChanged.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace engine {

void SphereCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vector3& scale, bool) const {
    float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    // Radius 0.5 under scale (1, -3, 2) gives 1.5; the floor keeps a zero radius or scale from
    // making an empty sphere.
    return std::make_unique<btSphereShape>(std::max(std::fabs(radius_) * s, 1e-4f));
}

} // namespace engine
