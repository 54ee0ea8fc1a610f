/*
 * Builds a Bullet capsule from the collider's radius, height and axis under the object's scale,
 * and reports each change through shapeChanged() so that an attached shape follows.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace engine {

void CapsuleCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(Axis a) {
    direction_ = a;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vector3& scale, bool) const {
    float sx = std::fabs(scale.x), sy = std::fabs(scale.y), sz = std::fabs(scale.z);
    float along = direction_ == Axis::X ? sx : direction_ == Axis::Y ? sy : sz;
    // A capsule stays round, so the larger of the two cross scales is used.
    float across = direction_ == Axis::X ? std::max(sy, sz) : direction_ == Axis::Y ? std::max(sx, sz) : std::max(sx, sy);
    // For radius 0.5, height 2, axis Y and scale (1, 2, 3), along is 2 and across 3, so r is 1.5
    // and straight is 4 - 3 = 1.
    float r = std::max(std::fabs(radius_) * across, 1e-4f);
    // Bullet's height is the straight length between the caps.
    float straight = std::max(std::fabs(height_) * along - 2.0f * r, 0.0f);
    switch (direction_) {
    case Axis::X: return std::make_unique<btCapsuleShapeX>(r, straight);
    case Axis::Z: return std::make_unique<btCapsuleShapeZ>(r, straight);
    case Axis::Y: break;
    }
    return std::make_unique<btCapsuleShape>(r, straight);
}

} // namespace engine
