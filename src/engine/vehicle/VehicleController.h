#pragma once
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {

class Collision;
class Collider;
class Rigidbody;
class WheelCollider;
namespace vehicle {
struct VehicleState;
}

// The car controller of the vehicle package, on the vehicle's root next to its Rigidbody,
// built on Bullet's raycast vehicle. It drives from throttle, brake and steering inputs (a
// player's or, with AIController set, an AI's), shifts gears by itself, fires a boost and
// reports collisions and triggers to hooks where the game's rules attach. It owns its
// Bullet vehicle and raycaster; the body and shape belong to the Rigidbody. Disabled on an
// active object (a wreck) its wheels still carry the car, with no drive and a light brake,
// and the readings go on; on an inactive or removed object it leaves the physics world.
class VehicleController : public Component {
    DERBY_COMPONENT(VehicleController)
public:
    VehicleController();
    ~VehicleController() override;

    // --- Control
    bool canControl = true;   // false: inputs are ignored and the car coasts to a stop
    bool AIController = false; // set by an AI: player controls are ignored
    float gasInput = 0;       // 0..1
    float brakeInput = 0;     // 0..1; in reverse this is the throttle
    float steerInput = 0;     // -1 left .. 1 right
    float handbrakeInput = 0; // 0..1
    float boostInput = 1;     // the boost fires above 1.5
    int direction = 1;        // 1 forward, -1 reverse

    // --- Tuning (from data)
    float maxEngineForce = 9000;    // N at the driven wheels, first gear
    float topGearForce = 0.6f;      // the top gear's force as a fraction of first gear's
    float maxBrakeForce = 5000;     // N per wheel (the handbrake uses it on its wheels too)
    float maxSteerAngle = 35;       // degrees at rest
    float highSpeedSteerAngle = 12; // degrees at maxSpeed
    float maxSpeed = 180;           // km/h forward
    float maxReverseSpeed = 45;     // km/h
    int gearCount = 5;
    float gearShiftTime = 0.25f;    // seconds with no throttle while shifting
    float downforce = 2.0f;         // N per (m/s)^2
    float rollingDrag = 0.3f;       // coasting deceleration, as a fraction of gravity
    float antiRoll = 20;            // anti-roll bar per axle, per kg of car (like a wheel's stiffness)
    float minEngineSoundPitch = 0.8f;
    float maxEngineSoundPitch = 1.8f;

    // --- Recovery: tipped over and nearly still for uprightDelay seconds, the car is set
    // back on its wheels a metre up, keeping its heading.
    bool autoUpright = true;
    float uprightDelay = 3.0f;

    // --- Boost
    bool useNoS = true;
    float NoS = 100;            // reserve
    float maxNoS = 300;
    float NoSConsumption = 60;  // per second while firing
    float NoSRegeneration = 10; // per second while not
    float NoSForce = 6000;      // extra push, N

    // --- Collisions
    float minimumCollisionForce = 5; // m/s of relative velocity
    bool useDamage = false;          // the package's own deformation on collisions
    // Wheel models are posed only while something draws (no one sees them headless); a
    // headless reader of their pose turns this on.
    bool poseModelsUndrawn = false;
    float deformRadius = 0.5f;       // m around a contact point that dents
    float deformPerImpact = 0.006f;  // m of dent per m/s of relative velocity
    float maxDeform = 0.12f;         // m a vertex may move from its original place

    // --- Wheels (child objects)
    Ref<WheelCollider> FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider, RearRightWheelCollider;
    // true: the wheel rays test only what overlaps the car's wheel reach, gathered once per
    // step; false: each ray tests the whole world (Bullet's default way), for comparison.
    bool fastWheelRaycast = true;

    // --- Readings, refreshed every physics step
    float speed = 0; // km/h, |velocity| * 3.6 as the body moved through the last step
    bool changingGear = false;
    int currentGear = 0;
    bool boosting = false;    // the boost fired this step
    float engineSoundPitch() const;
    float forwardSpeed() const; // m/s along the car's forward axis (negative backing up)
    bool isGrounded() const;    // any wheel touches
    Rigidbody* rigidbody() const;
    int wheelCount() const;     // wheels on the Bullet vehicle; 0: a sliding box

    // --- Hooks for the game's rules (set by a game component; empty: the package's own behaviour)
    // Replaces the package's collision handling; call the effects below from it.
    std::function<void(VehicleController&, const Collision&)> collisionHook;
    // Every physics step of the boost step, with whether the boost fired.
    std::function<void(VehicleController&, bool fired)> boostHook;
    // Trigger enter (0), stay (1) and exit (2) of the vehicle's colliders.
    std::function<void(VehicleController&, Collider&, int phase)> triggerHook;

    // --- Effects the collision handling uses
    void playCrashSparks(const Vector3& worldPoint);
    void playCrashSound(float impactSpeed);
    void deformBy(const Collision& collision);
    int crashSparkCount() const; // for tests and the HUD
    int crashSoundCount() const;
    std::function<void(const Vector3&)> onSparks;      // set by content: a spark effect
    std::function<void(float)> onCrashSound;           // set by content: a crash clip

    // Rebuilds the wheels after WheelCollider settings changed. A wheel steers, drives or
    // handbrakes as its flags say; with no wheel flagged, the front wheels steer and the
    // rear wheels drive and handbrake.
    void rebuildWheels();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void fixedUpdate() override;
    void update() override;
    void onCollisionEnter(const Collision& c) override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    std::unique_ptr<vehicle::VehicleState> s_;
    float uprightTimer_ = 0;
};

} // namespace engine
