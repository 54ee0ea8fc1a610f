/*
 * Rejects pairs by cheap tests before any contact work: dead or shapeless records first, then
 * shared bodies, then kinds, and the layer matrix last.
 */
#include "engine/physics/internal/OverlapFilter.h"

#include "engine/physics/internal/BodyRecord.h"

namespace engine::bullet {

namespace {
// A trigger riding on a rigidbody moves with it, although its own kind is Trigger.
bool moves(const BodyRecord& r) { return r.isBody() || r.rigidbody != nullptr; }
} // namespace

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* a = static_cast<BodyRecord*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* b = static_cast<BodyRecord*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!a || !b || !a->alive || !b->alive || !a->hasShape || !b->hasShape) return false;
    // The null test matters: two static colliders both have no rigidbody, which must not count as
    // sharing one.
    if (a->rigidbody && a->rigidbody == b->rigidbody) return false;
    bool triggers = a->kind == BodyKind::Trigger || b->kind == BodyKind::Trigger;
    if (triggers) {
        if (!moves(*a) && !moves(*b)) return false;
    } else if (a->kind != BodyKind::Dynamic && b->kind != BodyKind::Dynamic) {
        return false; // kinematic and static shapes pass through each other silently
    }
    if (a->layer < 0 || a->layer > 31 || b->layer < 0 || b->layer > 31) return true;
    // Only a's row is read, so the matrix must be symmetric for the order of the pair not to
    // matter.
    return (collide[a->layer] >> b->layer) & 1u;
}

} // namespace engine::bullet
