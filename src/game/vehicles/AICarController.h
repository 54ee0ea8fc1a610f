#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsQueryArea.h"

namespace engine {
class Collider;
class Collision;
class GameObject;
class NavMeshAgent;
class Rigidbody;
class VehicleController;
} // namespace engine
class AIWaypointsContainer;

// Drives a computer-controlled vehicle through the VehicleController on the same object, only
// by its inputs and travel direction. Each physics step it picks a target (a tagged vehicle, the
// flag or the next waypoint), steers there with a nav-mesh agent on the child "Navigator",
// corrects with six obstacle rays, and backs off when stuck or after ramming. Disabling it stops
// the AI; the car controller keeps its last inputs. Targets and the route are borrowed.
class AICarController : public engine::Component {
    DERBY_COMPONENT(AICarController)
public:
    enum class FollowType : int { Player = 0, Flag = 1, Enemy = 2, AIPlayerCharacter = 3, FollowWayPoints = 4 };

    engine::Ref<engine::VehicleController> carController;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<AIWaypointsContainer> waypointsContainer;
    int currentWaypoint = 0;
    FollowType follow = FollowType::Player;

    engine::LayerMask obstacleLayers = engine::kAllLayers;
    int wideRayLength = 20;
    int tightRayLength = 20;
    int sideRayLength = 3;
    float rayInput = 0;
    bool raycasting = false;
    float resetTime = 0;

    float steerInput = 0;
    float gasInput = 0;
    float brakeInput = 0;
    bool limitSpeed = false;
    float maximumSpeed = 100;
    bool smoothedSteer = true;
    float maximumSpeedInBrakeZone = 0;
    bool inBrakeZone = false;

    int lap = 0;
    int totalWaypointPassed = 0;
    int nextWaypointPassRadius = 40;
    bool ignoreWaypointNow = false;

    engine::Ref<engine::NavMeshAgent> navigator;
    engine::Ref<engine::GameObject> navigatorObject;
    engine::Ref<engine::GameObject> CarDestination;
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> Flag;

    AICarController();

    // Re-acquires the destination for the present follow type.
    void changePlayerType();

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionExit(const engine::Collision& collision) override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void followWaypoints();
    void chaseOrPatrol();
    void steerTowards(const engine::Vector3& point);
    void senseObstacles();
    void applyInputs();
    void checkStuck();
    bool countsAsObstacle(const engine::Collider* hit) const;
    engine::Routine forwardAfterContact();

    engine::PhysicsQueryArea sensorArea_; // what the obstacle rays can reach, gathered once a step
};
