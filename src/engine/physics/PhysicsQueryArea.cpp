/*
 * Answers many rays inside one box from a candidate list taken once from the broadphase. gather()
 * sets the world and the box, collect() fills the list, and raycast() walks it with a bounds test
 * and then a shape test. The list holds while its epoch equals the world's queryEpoch; on a
 * difference raycast() collects again before testing.
 */
#include "engine/physics/PhysicsQueryArea.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/BulletMath.h"
#include "engine/physics/internal/PhysicsWorldState.h"
#include "engine/physics/internal/QueryFilter.h"
#include "engine/physics/internal/RayTest.h"

namespace engine {

namespace bullet {
// One object in the area, with the broadphase bounds a world ray test checks before its shape.
struct AreaCandidate {
    // Borrowed from the world. Removing a record changes queryEpoch, so a list holding a stale
    // pointer is collected again before it is read.
    const BodyRecord* record;
    btVector3 lo, hi;
};
} // namespace bullet

using namespace bullet;

namespace {

struct Collect : btBroadphaseAabbCallback {
    std::vector<AreaCandidate>& out;
    explicit Collect(std::vector<AreaCandidate>& o) : out(o) {}
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        auto* r = o ? static_cast<const BodyRecord*>(o->getUserPointer()) : nullptr;
        if (!r || !r->alive || !r->inWorld || !r->hasShape) return true;
        // The leaf's bounds, as btDbvtBroadphase::rayTest walks them.
        const btDbvtVolume& v = static_cast<const btDbvtProxy*>(p)->leaf->volume;
        out.push_back({r, v.Mins(), v.Maxs()});
        return true;
    }
};

bool inside(const btVector3& p, const Vector3& lo, const Vector3& hi) {
    return p.x() >= lo.x && p.y() >= lo.y && p.z() >= lo.z && p.x() <= hi.x && p.y() <= hi.y && p.z() <= hi.z;
}

} // namespace

PhysicsQueryArea::PhysicsQueryArea() = default;
PhysicsQueryArea::~PhysicsQueryArea() = default;

int PhysicsQueryArea::candidateCount() const { return static_cast<int>(found_.size()); }

void PhysicsQueryArea::gather(const Vector3& min, const Vector3& max) {
    world_ = &PhysicsWorld::get();
    // The corners may come in any order: x values 5 and 2 give a minimum of 2 and a maximum of 5.
    min_ = {std::min(min.x, max.x), std::min(min.y, max.y), std::min(min.z, max.z)};
    max_ = {std::max(min.x, max.x), std::max(min.y, max.y), std::max(min.z, max.z)};
    collect();
}

void PhysicsQueryArea::collect() {
    // Queued bodies enter the broadphase here. A flush with work to do also changes queryEpoch, so
    // it has to come before the epoch is stored below.
    world_->flush();
    PhysicsWorldState& s = *world_->s_;
    found_.clear();
    Collect cb(found_);
    s.broadphase->aabbTest(toBt(min_), toBt(max_), cb);
    epoch_ = s.queryEpoch;
    ++gathers_;
}

bool PhysicsQueryArea::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                               LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld& world = PhysicsWorld::get();
    btVector3 from, to;
    float len = 0;
    if (!raySegment(origin, direction, maxDistance, from, to, len)) return false;
    // A box is convex, so two ends inside mean the whole segment is inside. Before the first
    // gather() world_ is null and the ray takes this path too.
    if (&world != world_ || !inside(from, min_, max_) || !inside(to, min_, max_))
        return world.raycast(origin, direction, maxDistance, hit, mask, triggers);
    world.flush();
    if (epoch_ != world.s_->queryEpoch) collect();

    // The bounds test btDbvtBroadphase::rayTest makes, on the same numbers.
    const btVector3 dir = (to - from).normalized();
    btVector3 inv;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
        // An axis the ray does not move along would divide by zero, so it gets a huge inverse
        // instead. The sign then picks which corner is the near one on that axis.
        inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inv[i] < 0;
    }
    const btScalar lambdaMax = dir.dot(to - from);

    const QueryFilter f{mask, triggers == QueryTriggers::Ignore, nullptr};
    RayResult best;
    for (const AreaCandidate& c : found_) {
        const btVector3 bounds[2] = {c.lo, c.hi};
        btScalar tmin = 1;
        if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambdaMax)) continue;
        if (f.accepts(c.record)) best.test(*c.record, f, from, to);
    }
    if (!best.record) return false;
    best.fill(hit, from, to, len);
    return true;
}

} // namespace engine
