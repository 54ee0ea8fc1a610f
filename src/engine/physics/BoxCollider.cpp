#include "engine/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <btBulletCollisionCommon.h>

namespace engine {

namespace {

// Working out a box's faces for clipping is most of what making its shape costs, and an
// arena repeats a few sizes many times: each size is worked out once and copied after.
void giveFaces(btBoxShape& box) {
    static std::mutex lock;
    static std::map<std::tuple<float, float, float, float>, btConvexPolyhedron> made;
    const btVector3 h = box.getHalfExtentsWithMargin();
    const auto key = std::make_tuple(h.x(), h.y(), h.z(), box.getMargin());
    std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(key);
    if (it != made.end()) {
        box.setPolyhedralFeatures(it->second);
        return;
    }
    box.initializePolyhedralFeatures();
    if (const btConvexPolyhedron* faces = box.getConvexPolyhedron()) made.emplace(key, *faces);
}

} // namespace

void BoxCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    size_ = s;
    shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vector3& scale, bool onBody) const {
    btVector3 half(std::max(std::fabs(size_.x * scale.x) * 0.5f, 1e-4f), std::max(std::fabs(size_.y * scale.y) * 0.5f, 1e-4f),
                   std::max(std::fabs(size_.z * scale.z) * 0.5f, 1e-4f));
    auto box = std::make_unique<btBoxShape>(half);
    // Bullet keeps the margin inside the box; thin boxes need a thinner one.
    float thinnest = std::min({half.x(), half.y(), half.z()});
    box->setMargin(std::min(0.04f, 0.25f * thinnest));
    // Face clipping gives whole contact patches against triangle meshes, not one jittery point.
    // Triangle meshes never move, and two things that never move are never tested against
    // each other, so a box that is not on a body goes without: working faces out is most of
    // what building an arena's boxes costs. (A moving convex mesh meets such a box through
    // Bullet's general convex test instead.)
    if (onBody) giveFaces(*box);
    return box;
}

} // namespace engine
