#include "engine/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace engine {

void BoxCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    size_ = s;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vector3& scale, bool) const {
    btVector3 half(std::max(std::fabs(size_.x * scale.x) * 0.5f, 1e-4f), std::max(std::fabs(size_.y * scale.y) * 0.5f, 1e-4f),
                   std::max(std::fabs(size_.z * scale.z) * 0.5f, 1e-4f));
    auto box = std::make_unique<btBoxShape>(half);
    // Bullet keeps the margin inside the box; thin boxes need a thinner one.
    float thinnest = std::min({half.x(), half.y(), half.z()});
    box->setMargin(std::min(0.04f, 0.25f * thinnest));
    // Its clipping faces come from the world, once it holds a shape they are for (BoxFaces).
    return box;
}

} // namespace engine
