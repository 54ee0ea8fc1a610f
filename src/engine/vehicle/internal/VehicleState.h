#pragma once
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/vehicle/internal/WheelRaycaster.h"

namespace engine {
class GameObject;
class Mesh;
class PhysicsWorld;
class Rigidbody;
class Runtime;
class VehicleController;
class WheelCollider;
} // namespace engine

namespace engine::vehicle {

struct VehicleState;

// Runs inside Bullet's step, after the bodies moved: one gather of what the wheel rays may
// hit, Bullet's raycast vehicle, the anti-roll bars, then the readings. It stays in the world
// while the controller is disabled, so the wheels keep carrying the car.
class VehicleAction : public btActionInterface {
public:
    explicit VehicleAction(VehicleState& s) : s_(s) {}
    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

private:
    VehicleState& s_;
};

// One wheel of the Bullet vehicle, in the vehicle's wheel order.
struct WheelSlot {
    Ref<WheelCollider> wheel;
    Vector3 mount{}; // in the body's axes from its object's origin
    bool front = false;
    bool steer = false, power = false, handbrake = false;
    int axleMate = -1;    // the other wheel of its axle (anti-roll), or -1
    bool grounded = false; // touched at the last step
    Quaternion modelRest; // the wheel model's rotation in the car's axes when built
};

// Where a dented mesh started, so dents stay capped.
struct DentRest {
    std::weak_ptr<Mesh> mesh;
    std::vector<Vector3> vertices;
};

// Everything a VehicleController owns. The Bullet vehicle is made by rebuildWheels and
// dropped before the raycaster it points at; the action is in the world only while
// actionInWorld.
struct VehicleState {
    explicit VehicleState(VehicleController& o) : owner(o) {}

    VehicleController& owner;
    Runtime* runtime = nullptr;
    PhysicsWorld* world = nullptr;
    btDiscreteDynamicsWorld* dynamics = nullptr;
    Ref<Rigidbody> body;
    btRigidBody* chassis = nullptr; // the Rigidbody's, valid while body is
    bool ready = false;             // set up on a Rigidbody
    bool actionInWorld = false;

    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle; // null without wheels
    std::vector<WheelSlot> wheels;
    Vector3 builtCom{}; // the centre of mass the connection points are measured from
    VehicleAction action{*this};

    float shiftTimer = 0;
    float gearFraction = 0; // where the speed is within the current gear, 0..1
    int sparks = 0, sounds = 0;
    std::vector<DentRest> dents;

    bool worldAlive() const;
    void addAction();
    void removeAction();
};

} // namespace engine::vehicle
