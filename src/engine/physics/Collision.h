#pragma once
#include <span>

#include "engine/core/Vector3.h"
#include "engine/physics/ContactPoint.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class PhysicsWorld;

// What onCollisionEnter/Stay/Exit receive: the other side of one collider pair.
// Transient: it and its contacts are valid only during the hook; copy what you keep.
class Collision {
public:
    // The other body's object where it has a rigidbody, else the other collider's object.
    GameObject& gameObject() const { return *gameObject_; }
    Collider& collider() const { return *collider_; }
    Rigidbody* rigidbody() const { return rigidbody_; } // null for a static collider

    // At least one on enter and stay; none on exit.
    std::span<const ContactPoint> contacts() const { return contacts_; }
    int contactCount() const { return static_cast<int>(contacts_.size()); }
    const ContactPoint& contact(int i) const { return contacts_[static_cast<size_t>(i)]; }

    // Velocity of the other body minus this body's, in m/s, at the deepest contact point and
    // from the velocities before this step's solver ran: the closing speed of the impact.
    // It points from the other body toward this one when they approach. On exit: the
    // difference of the two centres of mass' velocities.
    Vector3 relativeVelocity() const { return relativeVelocity_; }
    // Total normal impulse (N·s) the contact applied to this body during the step; zero on exit.
    Vector3 impulse() const { return impulse_; }

private:
    friend class PhysicsWorld;
    GameObject* gameObject_ = nullptr;
    Collider* collider_ = nullptr;
    Rigidbody* rigidbody_ = nullptr;
    std::span<const ContactPoint> contacts_;
    Vector3 relativeVelocity_{};
    Vector3 impulse_{};
};

} // namespace engine
