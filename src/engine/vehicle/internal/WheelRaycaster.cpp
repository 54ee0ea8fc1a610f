/*
 * Finds where a wheel's ray first meets something solid. castRay narrows the candidates by their
 * bounds, taking them from the list gather left or from a broadphase walk, and hands them to
 * rayObject, which picks a test by shape type. One Hit travels through the whole search: its
 * fraction is both the best result so far and the limit the next shape must beat. In nearby mode
 * gather has to run before the rays are cast, because castRay then looks at nothing else.
 */
#include "engine/vehicle/internal/WheelRaycaster.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BulletAccess.h"
#include "engine/physics/internal/RayTest.h"

namespace engine::vehicle {

namespace {

using Hit = WheelRaycaster::Hit;

bool rayBox(const btBoxShape& box, const btTransform& x, const btVector3& from, const btVector3& to, Hit& hit) {
    if (!bullet::rayBox(box, x, from, to, /*fromInside=*/true, hit.fraction, hit.normal)) return false;
    hit.point = from.lerp(to, hit.fraction);
    return true;
}

// The transform x is passed apart from the object because a compound's child sits at its own
// place: the recursion multiplies the parent's transform by the child's.
bool rayShape(const btCollisionObject& o, const btCollisionShape& shape, const btTransform& x, const btVector3& from,
              const btVector3& to, Hit& hit) {
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        return rayBox(static_cast<const btBoxShape&>(shape), x, from, to, hit);
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        bool any = false;
        // The recursive call stands left of the || so that it runs for each child. The other way
        // round, the loop would stop testing after the first hit, though a later child may be
        // nearer.
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            any = rayShape(o, *compound.getChildShape(i), x * compound.getChildTransform(i), from, to, hit) || any;
        return any;
    }
    case EMPTY_SHAPE_PROXYTYPE:
        return false;
    default: {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        // Starting from the best fraction so far lets Bullet discard farther hits by itself.
        cb.m_closestHitFraction = hit.fraction;
        // Exact for props of a few metres; meshes use their own triangle test either way.
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(&o), &shape, x, cb);
        // A tie counts as a miss, so of two equally near surfaces the one found first stays.
        if (!cb.hasHit() || cb.m_closestHitFraction >= hit.fraction) return false;
        hit.fraction = cb.m_closestHitFraction;
        hit.point = cb.m_hitPointWorld;
        hit.normal = cb.m_hitNormalWorld;
        return true;
    }
    }
}

struct Gather : btBroadphaseAabbCallback {
    const WheelRaycaster& caster;
    std::vector<btCollisionObject*>& out;
    Gather(const WheelRaycaster& c, std::vector<btCollisionObject*>& o) : caster(c), out(o) {}
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (caster.accepts(o)) out.push_back(o);
        return true;
    }
};

// The broadphase walk of btCollisionWorld::rayTest, with our object test.
struct WorldWalk : btBroadphaseRayCallback {
    const WheelRaycaster& caster;
    btVector3 from, to;
    Hit& hit;
    WorldWalk(const WheelRaycaster& c, const btVector3& a, const btVector3& b, Hit& h)
        : caster(c), from(a), to(b), hit(h) {
        // Bullet's broadphase ray test reads the ray's inverse direction, signs and length from
        // the base callback, so they must be set before the walk begins.
        bullet::prepareRayWalk(*this, from, to);
    }
    bool process(const btBroadphaseProxy* p) override {
        // Fraction 0 is a hit at the ray's very start, which no other object can beat.
        if (hit.fraction == 0) return false;
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (caster.accepts(o) && WheelRaycaster::rayObject(*o, from, to, hit)) hit.object = o;
        return true;
    }
};

} // namespace

WheelRaycaster::WheelRaycaster(PhysicsWorld& world, btCollisionWorld& bullet, const btCollisionObject& self)
    : world_(world), bullet_(bullet), self_(self) {}

// The layer comes from the Rigidbody's object when there is one, and only otherwise from the first
// collider's. An object with neither has no layer to check and is accepted.
bool WheelRaycaster::accepts(const btCollisionObject* o) const {
    if (!o || o == &self_) return false;
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    const btCollisionShape* shape = o->getCollisionShape();
    if (!shape || shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return false;
    const GameObject* owner = nullptr;
    if (Rigidbody* rb = bullet::BulletAccess::rigidbodyOf(o))
        owner = &rb->gameObject();
    else if (Collider* c = bullet::BulletAccess::colliderOf(o, 0))
        owner = &c->gameObject();
    return !owner || !world_.layerCollisionIgnored(layer, owner->layer());
}

// Fills in fraction, point and normal but leaves hit.object alone, so the caller sets it after a
// true return.
bool WheelRaycaster::rayObject(const btCollisionObject& o, const btVector3& from, const btVector3& to, Hit& hit) {
    return rayShape(o, *o.getCollisionShape(), o.getWorldTransform(), from, to, hit);
}

// The list holds plain pointers it does not own, so it is good only while those objects exist;
// hence the fresh gather for each step. In world mode it stays empty.
void WheelRaycaster::gather(const btVector3& lo, const btVector3& hi) {
    near_.clear();
    if (!nearbyOnly) return;
    Gather cb(*this, near_);
    bullet_.getBroadphase()->aabbTest(lo, hi, cb);
}

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    Hit hit;
    if (!nearbyOnly) {
        WorldWalk walk(*this, from, to, hit);
        bullet_.getBroadphase()->rayTest(from, to, walk);
    } else {
        for (const btCollisionObject* o : near_) {
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            // A copy, because btRayAabb takes it as the farthest fraction of interest and
            // overwrites it with where the ray enters the bounds, which is not yet a hit on the
            // shape. With a best hit at 0.4, bounds entered at 0.6 are skipped.
            btScalar param = hit.fraction;
            btVector3 normal;
            // The bounds test the broadphase walk makes before a shape test.
            if (p && !btRayAabb(from, to, p->m_aabbMin, p->m_aabbMax, param, normal)) continue;
            if (rayObject(*o, from, to, hit)) hit.object = o;
        }
    }
    if (!hit.object) return nullptr;
    result.m_hitPointInWorld = hit.point;
    // A normal of almost no length cannot be normalized, so straight up stands in for it.
    result.m_hitNormalInWorld = hit.normal.fuzzyZero() ? btVector3(0, 1, 0) : hit.normal.normalized();
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
}

} // namespace engine::vehicle
