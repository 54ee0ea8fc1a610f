#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/ForceMode.h"

namespace engine {

class Collider;
class PhysicsWorld;
namespace bullet {
struct RigidbodyState;
class BulletAccess;
} // namespace bullet

// A simulated body. Its shape is the compound of the enabled solid colliders on its object and
// on child objects without a Rigidbody of their own; with none it still moves but touches
// nothing. Dynamic bodies write their pose to the Transform after every physics step (only
// while awake); setting the Transform of a body teleports it at the next step. Kinematic bodies
// follow their Transform, or movePosition/moveRotation, and push dynamic bodies aside.
// It is simulated only while enabled and its object is active; re-activated, it starts from the
// Transform's pose with the velocity it had. Linear units are metres and seconds; angular
// velocity is in radians per second about world axes (positive Y turns +Z toward +X).
class Rigidbody : public Component {
    DERBY_COMPONENT(Rigidbody)
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const;
    void setMass(float kg);
    bool isKinematic() const;
    void setKinematic(bool on);
    bool useGravity() const;
    void setUseGravity(bool on);
    // Velocity decays as exp(-drag * t); angular likewise. Defaults 0 and 0.05.
    float drag() const;
    void setDrag(float d);
    float angularDrag() const;
    void setAngularDrag(float d);
    // A frozen axis (world axes) takes no rotation from contacts, forces or torques.
    bool freezeRotationX() const;
    bool freezeRotationY() const;
    bool freezeRotationZ() const;
    void setFreezeRotation(bool x, bool y, bool z);
    // In the object's axes, in metres; the object's origin unless set.
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& local);
    void resetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    Vector3 velocity() const; // of the centre of mass
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const; // rad/s
    void setAngularVelocity(const Vector3& w);
    // Velocity of the body at a world point, rotation included.
    Vector3 pointVelocity(const Vector3& worldPoint) const;

    // Kinematic bodies ignore forces. Force and Acceleration act through the next step only.
    void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
    // World axes; N·m for Force, rad/s² for Acceleration, N·m·s for Impulse, rad/s for VelocityChange.
    void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);

    // The body's pose (its object's origin) as the physics world has it.
    Vector3 position() const;
    Quaternion rotation() const;
    // Kinematic: moves there during the next step, pushing what is in the way. Dynamic: teleports.
    void movePosition(const Vector3& p);
    void moveRotation(const Quaternion& q);

    // Re-reads the poses and sizes of its colliders (they are read when the shape is built).
    void refreshShape();

    bool isSleeping() const;
    void sleep();
    void wakeUp();
    // A body that may not sleep is simulated every step even when at rest.
    bool canSleep() const;
    void setCanSleep(bool on);

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class bullet::BulletAccess;
    void shapeChanged();
    void applyMotionSettings();
    std::unique_ptr<bullet::RigidbodyState> s_;
};

} // namespace engine
