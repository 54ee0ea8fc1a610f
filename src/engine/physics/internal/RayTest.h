#pragma once
#include <btBulletDynamicsCommon.h>

#include "engine/physics/RaycastHit.h"
#include "engine/physics/internal/QueryFilter.h"

namespace engine::bullet {

// Slab test of the segment from..to against a box in its own axes, nearer than `fraction`
// (which it lowers on a hit). A segment starting inside the box hits at once, pushing back
// along it, when fromInside is set (wheels), and not at all otherwise (queries, as Bullet's
// own ray test: a ray leaving a collider does not hit it).
bool rayBox(const btBoxShape& box, const btTransform& x, const btVector3& from, const btVector3& to, bool fromInside,
            btScalar& fraction, btVector3& normal);

// The nearest hit of a query ray on the shapes of record candidates, whatever order they are
// tested in: equally near hits go to the older record, then to the lower compound child.
struct RayResult {
    const BodyRecord* record = nullptr;
    Collider* collider = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    int child = 0;

    // Tests one record the filter accepts: boxes exactly, other shapes with Bullet's ray test,
    // compound children one by one under the filter's layer mask.
    void test(const BodyRecord& r, const QueryFilter& f, const btVector3& from, const btVector3& to);
    void fill(RaycastHit& hit, const btVector3& from, const btVector3& to, float length) const;

private:
    void testShape(const BodyRecord& r, Collider* c, int child, const btCollisionShape& shape, const btTransform& x,
                   const btVector3& from, const btVector3& to);
};

// Sets the direction terms btCollisionWorld::rayTest fills in before it walks the broadphase
// with a callback, for walks of our own from `from` to `to`.
void prepareRayWalk(btBroadphaseRayCallback& walk, const btVector3& from, const btVector3& to);

// The segment of a query ray; false when it is empty. Rays of "infinite" length stop at 1e5 m.
bool raySegment(const Vector3& origin, const Vector3& direction, float maxDistance, btVector3& from, btVector3& to,
                float& length);

} // namespace engine::bullet
