#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Bounds.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace bullet {
struct BodyRecord;
struct ColliderSlot;
class BulletAccess;
} // namespace bullet

// A shape in the physics world. It belongs to the nearest enabled Rigidbody on its object or a
// parent (the body's shape is the compound of its solid colliders); without one it is a static
// collider that follows its transform when it moves. A trigger is its own collision object with
// no contact response, also following its transform (a trigger under a rigidbody rides on it).
// Only an enabled collider on an active object meets contacts and queries.
// Shapes read the object's scale (and a child's pose under its body) when the collider joins
// the world or changes; refreshShape() reads them again.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    // The body this collider moves with; null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World bounds as the physics world sees them; empty at the object's position when the
    // collider is not in the world.
    Bounds bounds() const;

    // Re-reads scale, pose under its body and which body it belongs to: call after scaling,
    // moving a collider under its body, or re-parenting it.
    void refreshShape();

    // Contact material. Pairs combine by average. A body uses its first solid collider's.
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);

    void onEnable() final;
    void onDisable() final;

protected:
    Collider() = default;
    // Derived setters call this when the shape changes.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend class bullet::BulletAccess;

    // onBody: the shape goes into a rigidbody's compound (moving), not a static object.
    virtual std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale, bool onBody) const = 0;
    // Shape centre in the object's local (scaled) space.
    virtual Vector3 localCenter() const { return {}; }

    void attach();
    void detach();
    void reattach();
    Rigidbody* findBody() const;

    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;            // compound owner, or the body a trigger rides on
    bullet::BodyRecord* record_ = nullptr; // own collision object: static or trigger
    bullet::ColliderSlot* slot_ = nullptr; // identity in contact pairs while attached
    int childIndex_ = -1;                  // in the body's compound, after a rebuild
    bool trigger_ = false;
    bool attached_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
};

} // namespace engine
