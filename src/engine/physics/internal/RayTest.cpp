/*
 * Casts a ray against one record at a time and keeps the nearest hit. raySegment turns origin,
 * direction and distance into end points, and prepareRayWalk readies Bullet's broadphase walk over
 * them. RayResult::test then splits a record into its shapes, testShape compares each hit with the
 * best so far, and fill writes the winner out. Hits are held as fractions of the segment, so every
 * test of one ray must use the same end points.
 */
#include "engine/physics/internal/RayTest.h"

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BulletMath.h"

namespace engine::bullet {

namespace {

// Bullet's closest-hit callback, for one shape at a time.
struct OneShape : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 0, 0};
    bool inWorld = false;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Farther hits are dropped; returning the closest fraction tells Bullet how much of the
        // ray still matters.
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = r.m_hitNormalLocal;
        inWorld = normalInWorldSpace;
        return r.m_hitFraction;
    }
};

} // namespace

// Slab test in the box's own axes: the ray is inside the box between the last entry and the first
// exit over the three axes. On entry, fraction is the limit; it and normal change only on a hit.
// With half extent 1, a ray from x = -5 to 5 enters at 0.4, exits at 0.6 and gets normal -X.
bool rayBox(const btBoxShape& box, const btTransform& x, const btVector3& from, const btVector3& to, bool fromInside,
            btScalar& fraction, btVector3& normal) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform inv = x.inverse();
    const btVector3 a = inv * from, d = inv * to - a;
    btScalar enter = 0, exit = fraction;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it misses if it starts
        // outside them; otherwise the axis sets no limit. This also avoids dividing by almost
        // zero.
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        btScalar s = -1;
        // Travelling toward negative on this axis, the ray meets the positive face first, so the
        // times swap and the normal flips.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (enter >= fraction) return false;
    // No axis was entered after the start, so the ray began inside the box or on its surface.
    if (axis < 0 && !fromInside) return false;
    btVector3 n(0, 0, 0);
    if (axis >= 0) n[axis] = side;
    fraction = enter;
    // A start inside has no entry face, so the normal points back along the ray.
    normal = axis >= 0 ? x.getBasis() * n : (from - to).normalized();
    return true;
}

void RayResult::testShape(const BodyRecord& r, Collider* c, int index, const btCollisionShape& shape,
                          const btTransform& x, const btVector3& from, const btVector3& to) {
    btScalar f = 1;
    btVector3 n(0, 0, 0);
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        // Exact: Bullet's convex cast stops short of a large box by up to centimetres.
        if (!rayBox(static_cast<const btBoxShape&>(shape), x, from, to, false, f, n)) return;
    } else {
        // Starts from the whole ray, so the result does not depend on what was tested before.
        OneShape cb;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), r.co, &shape, x, cb);
        if (!cb.hasHit()) return;
        f = cb.m_closestHitFraction;
        n = cb.inWorld ? cb.normal : x.getBasis() * cb.normal;
    }
    if (record) {
        if (f > fraction) return;
        // On equal fractions the lower record id wins, then the lower child index, so the result
        // does not depend on the order of testing.
        if (f == fraction && (record->id < r.id || (record == &r && child < index))) return;
    }
    record = &r;
    collider = c;
    fraction = f;
    normal = n;
    child = index;
}

void RayResult::test(const BodyRecord& r, const QueryFilter& f, const btVector3& from, const btVector3& to) {
    const btCollisionShape* shape = r.co->getCollisionShape();
    const btTransform& x = r.co->getWorldTransform();
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto& compound = static_cast<const btCompoundShape&>(*shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            // Each child is checked on its own because colliders of one body can be on different
            // layers; the ray passes through masked ones.
            Collider* c = f.resolve(&r, i);
            if (c) testShape(r, c, i, *compound.getChildShape(i), x * compound.getChildTransform(i), from, to);
        }
        return;
    }
    if (shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return;
    if (Collider* c = f.resolve(&r, 0)) testShape(r, c, 0, *shape, x, from, to);
}

// Call it only after a hit, since record and collider are read unchecked; length must be the one
// raySegment gave for these end points.
void RayResult::fill(RaycastHit& hit, const btVector3& from, const btVector3& to, float length) const {
    hit.collider = collider;
    hit.rigidbody = record->rigidbody;
    // A collider on a child object reports the rigidbody's object here, while hit.collider still
    // names the exact collider.
    hit.gameObject = record->rigidbody ? &record->rigidbody->gameObject() : &collider->gameObject();
    hit.point = fromBt(from.lerp(to, fraction));
    // A normal near zero is passed on as it is, since normalizing it would divide by almost
    // nothing.
    hit.normal = fromBt(normal.fuzzyZero() ? normal : normal.normalized());
    hit.distance = fraction * length;
}

void prepareRayWalk(btBroadphaseRayCallback& walk, const btVector3& from, const btVector3& to) {
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
        // An axis the ray does not move along gets a huge inverse in place of a division by zero.
        walk.m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        walk.m_signs[i] = walk.m_rayDirectionInverse[i] < 0;
    }
    // With dir of unit length this is the segment's length, which ends the walk at `to`.
    walk.m_lambda_max = dir.dot(to - from);
}

bool raySegment(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to,
                float& length) {
    constexpr float kMaxCastDistance = 1.0e5f;
    Vector3 d = direction.normalized();
    // An infinite maxDistance becomes 100 km, which keeps the end point finite.
    length = std::min(maxDistance, kMaxCastDistance);
    // Written as !(length > 0) so that NaN is refused along with zero and negative distances; from
    // and to are then left unset.
    if (d.sqrMagnitude() == 0 || !(length > 0)) return false;
    from = toBt(origin);
    to = toBt(origin + d * length);
    return true;
}

} // namespace engine::bullet
