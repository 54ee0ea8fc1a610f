/*
 * Reaches through the components' private state to the Bullet objects, and back from a Bullet
 * object to its component. The way back goes through the BodyRecord in the object's user pointer,
 * and a dead record gives null.
 */
#include "engine/physics/internal/BulletAccess.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BodyRecord.h"
#include "engine/physics/internal/PhysicsWorldState.h"
#include "engine/physics/internal/RigidbodyState.h"

namespace engine::bullet {

btDiscreteDynamicsWorld& BulletAccess::dynamicsWorld(PhysicsWorld& world) { return *world.s_->world; }

btRigidBody& BulletAccess::body(Rigidbody& rb) { return *rb.s_->body; }

void BulletAccess::applyPending(PhysicsWorld& world) { world.flush(); }

Rigidbody* BulletAccess::rigidbodyOf(const btCollisionObject* object) {
    auto* r = object ? static_cast<const BodyRecord*>(object->getUserPointer()) : nullptr;
    // A trigger's record may name the rigidbody it rides on, but it is not that body, so it gives
    // null.
    return r && r->alive && r->isBody() ? r->rigidbody : nullptr;
}

Collider* BulletAccess::colliderOf(const btCollisionObject* object, int childIndex) {
    auto* r = object ? static_cast<const BodyRecord*>(object->getUserPointer()) : nullptr;
    if (!r || !r->alive) return nullptr;
    if (r->collider) return r->collider;
    if (!r->body || r->body->childColliders.empty()) return nullptr;
    const auto& kids = r->body->childColliders;
    // An index outside the children, such as -1, falls back to the first child.
    return childIndex >= 0 && childIndex < static_cast<int>(kids.size()) ? kids[static_cast<size_t>(childIndex)] : kids[0];
}

} // namespace engine::bullet
