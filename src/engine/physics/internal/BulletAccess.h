#pragma once
#include <btBulletDynamicsCommon.h>

namespace engine {
class Collider;
class PhysicsWorld;
class Rigidbody;
} // namespace engine

namespace engine::bullet {

// The Bullet objects behind the physics components, for engine layers built on Bullet (the
// vehicle's btRaycastVehicle). Game code never includes this.
class BulletAccess {
public:
    static btDiscreteDynamicsWorld& dynamicsWorld(PhysicsWorld& world);
    // The body exists for the component's whole life at a stable address; it is in the world
    // only while the component is enabled on an active object, with its shape from the last
    // applyPending.
    static btRigidBody& body(Rigidbody& rb);
    // Applies pending shape and setting changes now (they otherwise wait for the next step or query).
    static void applyPending(PhysicsWorld& world);
    // Null for objects that are not ours or not rigidbodies.
    static Rigidbody* rigidbodyOf(const btCollisionObject* object);
    // childIndex: the compound child for a rigidbody's body (a manifold point's m_index0/1 or
    // a ray's triangle index); ignored for static colliders and triggers.
    static Collider* colliderOf(const btCollisionObject* object, int childIndex);
};

} // namespace engine::bullet
