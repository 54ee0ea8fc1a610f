#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {
class Collider;
class GameObject;
class Rigidbody;
} // namespace engine

namespace engine::bullet {

struct ColliderSlot;
struct RigidbodyState;

enum class BodyKind : uint8_t { Dynamic, Kinematic, Static, Trigger };

// One collision object in Bullet's world: a rigidbody's body, a static collider or a trigger.
// Its user pointer points here. Owned by the world; like ColliderSlot, kept dead for a step.
struct BodyRecord {
    uint64_t id = 0;
    BodyKind kind = BodyKind::Static;
    bool alive = true;
    bool inWorld = false;
    bool hasShape = true;
    bool wasActive = false; // awake after the last step
    int layer = 0;
    size_t index = 0; // in the world's live list

    GameObject* object = nullptr;   // the rigidbody's object, or the collider's
    Rigidbody* rigidbody = nullptr; // the body, or the body a trigger rides on
    Collider* collider = nullptr;   // static and trigger records: their one collider
    RigidbodyState* body = nullptr; // dynamic and kinematic records
    btCollisionObject* co = nullptr;
    std::unique_ptr<btCollisionObject> ownedObject; // static and trigger records
    std::unique_ptr<btCollisionShape> ownedShape;
    Vector3 offset{}; // static and trigger: shape centre in the object's axes, scaled

    Vector3 lastPos{}; // the object's pose last pushed to or written from Bullet
    Quaternion lastRot{};
    uint64_t poseStamp = 0; // the Transform's pose stamp when the pose was last compared (0: compare)
    Vector3 preLinear{}, preAngular{}, preCom{}; // before the step (kinematic: during it)

    bool isBody() const { return kind == BodyKind::Dynamic || kind == BodyKind::Kinematic; }
    ~BodyRecord();
};

} // namespace engine::bullet
