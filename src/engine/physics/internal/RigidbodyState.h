#pragma once
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {
class Collider;
class PhysicsWorld;
class Rigidbody;
} // namespace engine

namespace engine::bullet {

struct BodyRecord;

// What a Rigidbody owns: its Bullet body (made once, stable for the component's life), its
// compound and child shapes, and its settings.
struct RigidbodyState {
    Rigidbody* owner = nullptr;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<Collider*> childColliders; // compound child i, as of the last rebuild
    std::unique_ptr<btRigidBody> body;

    std::vector<Collider*> colliders; // attached solid colliders
    std::vector<Collider*> riders;    // attached triggers
    PhysicsWorld* world = nullptr;
    BodyRecord* record = nullptr; // while in the world
    bool queued = false;          // waits for a rebuild

    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool kinematic = false;
    bool gravity = true;
    bool canSleep = true;
    bool freeze[3] = {false, false, false};
    bool comSet = false;
    Vector3 com{};

    bool hasMovePos = false, hasMoveRot = false;
    Vector3 movePos{};
    Quaternion moveRot{};

    Vector3 centerOfMass() const { return comSet ? com : Vector3{}; }
};

} // namespace engine::bullet
