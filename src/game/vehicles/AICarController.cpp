#include "game/vehicles/AICarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"
#include "game/state/Tags.h"
#include "game/vehicles/AIBrakeZone.h"
#include "game/vehicles/AIWaypointsContainer.h"
#include "game/vehicles/HealthScript.h"

using engine::GameObject;
using engine::Mathf::clamp;
using engine::Mathf::clamp01;
using engine::Mathf::lerp;
using engine::Vector3;
using engine::VehicleController;

namespace {

constexpr float kChaseDistance = 15;     // closer than this: ram the target
constexpr float kBrakeInTurnsSpeed = 25; // km/h
constexpr float kFullThrottleSpeed = 10; // km/h
constexpr float kStuckSpeed = 5;         // km/h
constexpr float kStuckForwardSpeed = 1;  // m/s along the car
constexpr float kReverseWhenStuck = 1.2f;
constexpr float kGiveUpReverse = 6;
constexpr float kEndReverseSpeed = 20; // km/h
constexpr float kContactReverseTime = 1.5f;

GameObject* activeWithTag(const char* tag) { return engine::findWithTag(tag); }

bool isRamTag(const GameObject& o) {
    return o.compareTag(Tags::Player) || o.compareTag(Tags::Enemy) || o.compareTag(Tags::Fence);
}

// A car still in the match: shown and not a wreck (a tagged collider counts as its car).
bool inPlay(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* health = o->getComponentInParent<HealthScript>();
    return !health || !health->wreck;
}

GameObject* nearestInPlay(const char* tag, const Vector3& from) {
    GameObject* best = nullptr;
    float bestDistance = 0;
    for (GameObject* o : engine::findAllWithTag(tag)) {
        if (!inPlay(o)) continue;
        const float d = Vector3::distance(from, o->transform().position());
        if (!best || d < bestDistance) best = o, bestDistance = d;
    }
    return best;
}

} // namespace

AICarController::AICarController() {
    expose("changePlayerType", [this](const engine::Args&) { changePlayerType(); });
    // Writers of other subsystems reach these by name.
    expose("set:follow", [this](const engine::Args& a) {
        if (!a.empty()) follow = static_cast<FollowType>(a[0].asInt());
    });
    expose("set:Flag", [this](const engine::Args& a) { Flag = a.empty() ? nullptr : a[0].asObject(); });
    exposeField("follow", [this] { return engine::Value(static_cast<int>(follow)); });
    exposeField("rayInput", [this] { return engine::Value(rayInput); });
    exposeField("raycasting", [this] { return engine::Value(raycasting); });
    exposeField("resetTime", [this] { return engine::Value(resetTime); });
    exposeField("currentWaypoint", [this] { return engine::Value(currentWaypoint); });
    exposeField("lap", [this] { return engine::Value(lap); });
    exposeField("totalWaypointPassed", [this] { return engine::Value(totalWaypointPassed); });
    exposeField("ignoreWaypointNow", [this] { return engine::Value(ignoreWaypointNow); });
    exposeField("inBrakeZone", [this] { return engine::Value(inBrakeZone); });
}

void AICarController::awake() {
    carController = getComponent<VehicleController>();
    rigid = getComponent<engine::Rigidbody>();
    if (carController) carController->AIController = true;

    GameObject& nav = GameObject::create("Navigator", &transform());
    nav.transform().setLocalPosition({0, 0, 0});
    auto& agent = nav.addComponent<engine::NavMeshAgent>();
    agent.radius = 1;
    agent.speed = 1;
    agent.height = 1;
    agent.avoidancePriority = 99;
    agent.obstacleAvoidance = false; // the car rams other cars; its own rays handle the walls
    // The car moves by physics; the agent only plans from where the car is.
    agent.updatePosition = false;
    agent.updateRotation = false;
    navigator = &agent;
    navigatorObject = &nav;

    changePlayerType();
}

void AICarController::changePlayerType() {
    switch (follow) {
    case FollowType::Player: CarDestination = activeWithTag(Tags::Player); break;
    case FollowType::Flag:
        Flag = activeWithTag(Tags::Flag);
        CarDestination = Flag;
        break;
    case FollowType::Enemy: CarDestination = activeWithTag(Tags::Enemy); break;
    case FollowType::AIPlayerCharacter: CarDestination = activeWithTag(Tags::AIPlayerCharacter); break;
    default: followWaypoints(); break;
    }
    Player = activeWithTag(Tags::Player);
}

void AICarController::start() {
    // A route handed over when the car was built is kept: a scene may hold several (the
    // arena's patrol, a way to a finish line), and any one found would do for none of them.
    if (waypointsContainer) return;
    waypointsContainer = engine::findObjectOfType<AIWaypointsContainer>();
    // A route built after the start is picked up by a second look.
    invoke("FindWaypointsContainer", 1.0f, [this] {
        if (!waypointsContainer) waypointsContainer = engine::findObjectOfType<AIWaypointsContainer>();
    });
}

void AICarController::update() {
    VehicleController* car = carController.get();
    engine::WheelCollider* wheel = car ? car->FrontLeftWheelCollider.get() : nullptr;
    if (!navigatorObject || !wheel) return;
    const Vector3 axle = wheel->transform().localPosition();
    navigatorObject->transform().setLocalPosition({0, axle.y, axle.z});
}

void AICarController::fixedUpdate() {
    VehicleController* car = carController.get();
    if (!car || !car->canControl) return;
    if (!Player) Player = activeWithTag(Tags::Player);

    switch (follow) {
    case FollowType::Player:
        if (!CarDestination) CarDestination = Player;
        else chaseOrPatrol();
        break;
    case FollowType::Flag:
        if (!Flag) {
            Flag = activeWithTag(Tags::Flag);
        } else {
            const bool playerClose =
                Player && Vector3::distance(transform().position(), Player->transform().position()) <= kChaseDistance;
            CarDestination = playerClose ? Player : Flag;
            steerTowards(CarDestination->transform().position());
        }
        break;
    case FollowType::Enemy:
    case FollowType::AIPlayerCharacter:
        // A destroyed target (a wreck, hidden a few seconds later) is let go for the nearest
        // car still in play.
        if (!inPlay(CarDestination.get()))
            CarDestination = nearestInPlay(follow == FollowType::Enemy ? Tags::Enemy : Tags::AIPlayerCharacter,
                                           transform().position());
        else chaseOrPatrol();
        break;
    case FollowType::FollowWayPoints: followWaypoints(); break;
    default: break;
    }

    senseObstacles();
    applyInputs();
    checkStuck();
}

void AICarController::chaseOrPatrol() {
    const Vector3 target = CarDestination->transform().position();
    if (Vector3::distance(transform().position(), target) < kChaseDistance) steerTowards(target);
    else followWaypoints();
}

void AICarController::followWaypoints() {
    AIWaypointsContainer* route = waypointsContainer.get();
    if (!route) {
        engine::Log::error("Waypoints Container Couldn't Found!");
        setEnabled(false);
        return;
    }
    if (route->waypoints.empty()) {
        engine::Log::error("Waypoints Container Doesn't Have Any Waypoints!");
        setEnabled(false);
        return;
    }
    const int count = static_cast<int>(route->waypoints.size());
    // The route may have shrunk, or a script set the index.
    if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
    GameObject* waypoint = route->waypoints[static_cast<size_t>(currentWaypoint)].get();
    if (!waypoint) return; // a removed waypoint: no steering update

    const Vector3 at = waypoint->transform().position();
    const Vector3 local = transform().inverseTransformPoint({at.x, transform().position().y, at.z});
    steerTowards(at);
    // The end of an open route is never passed: the car drives on at it.
    const bool last = currentWaypoint == count - 1;
    if (last && !route->closed) return;
    if (local.magnitude() < static_cast<float>(nextWaypointPassRadius)) {
        ++currentWaypoint;
        ++totalWaypointPassed;
        if (currentWaypoint >= count) {
            currentWaypoint = 0;
            ++lap;
        }
    }
}

void AICarController::steerTowards(const Vector3& point) {
    VehicleController* car = carController.get();
    if (!car) return;

    // Read before the new destination is given: this follows last step's destination.
    float n = 0;
    if (engine::NavMeshAgent* agent = navigator.get()) {
        n = clamp(transform().inverseTransformDirection(agent->desiredVelocity()).x * 1.5f, -1, 1);
        agent->setDestination(point);
    }

    const bool forward = car->direction == 1;
    const float raw = forward ? (ignoreWaypointNow ? rayInput : rayInput + n) : (-n - rayInput);
    steerInput = clamp(raw, -1, 1);

    const float speed = car->speed;
    // A zone whose target is 0 (or less) means stop: full brake, no throttle, never 0/0.
    const bool stopZone = inBrakeZone && !(maximumSpeedInBrakeZone > 0);
    if (inBrakeZone)
        brakeInput = stopZone ? 1.0f : lerp(0, 1, (speed - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
    else if (speed >= kBrakeInTurnsSpeed)
        brakeInput = lerp(0, 0.25f, std::fabs(steerInput));
    else
        brakeInput = 0;

    if (car->changingGear)
        gasInput = 0;
    else if (inBrakeZone)
        gasInput = stopZone ? 0.0f : lerp(1, 0, speed / maximumSpeedInBrakeZone);
    else if (speed < kFullThrottleSpeed)
        gasInput = 1;
    else
        gasInput = clamp(1 - (std::fabs(n / 5) - std::fabs(rayInput / 5)), 0.5f, 1);
}

bool AICarController::countsAsObstacle(const engine::Collider* hit) const {
    if (!hit || hit->isTrigger()) return false;
    // Anything in this vehicle's own hierarchy is the vehicle itself (also when it has a parent).
    return !hit->gameObject().transform().isChildOf(transform());
}

void AICarController::senseObstacles() {
    VehicleController* car = carController.get();
    const Vector3 pos = transform().position();
    engine::WheelCollider* wheel = car ? car->FrontLeftWheelCollider.get() : nullptr;
    const Vector3 origin{pos.x, wheel ? wheel->transform().position().y : pos.y, pos.z};
    const Vector3 forward = transform().forward();
    const Vector3 up = transform().up();

    struct Ray {
        float angle;
        int length;
        float atZero; // contribution of a hit at distance 0
    };
    const Ray rays[] = {
        {25, wideRayLength, -0.5f}, {-25, wideRayLength, 0.5f}, {7, tightRayLength, -1},
        {-7, tightRayLength, 1},    {90, sideRayLength, -1},    {-90, sideRayLength, 1},
    };

    // One lookup of the box all six rays stay in, then each ray tests only what is in it.
    Vector3 dirs[6], lo = origin, hi = origin;
    for (int i = 0; i < 6; ++i) {
        dirs[i] = engine::Quaternion::angleAxis(rays[i].angle, up) * forward;
        const Vector3 end = origin + dirs[i] * static_cast<float>(std::max(rays[i].length, 0));
        lo = {std::min(lo.x, end.x), std::min(lo.y, end.y), std::min(lo.z, end.z)};
        hi = {std::max(hi.x, end.x), std::max(hi.y, end.y), std::max(hi.z, end.z)};
    }
    const Vector3 slack{0.01f, 0.01f, 0.01f}; // rounding of the ray ends
    sensorArea_.gather(lo - slack, hi + slack);

    bool any = false;
    float sum = 0;
    for (int i = 0; i < 6; ++i) {
        const Ray& r = rays[i];
        if (r.length <= 0) continue;
        const float length = static_cast<float>(r.length);
        const Vector3& dir = dirs[i];
        engine::RaycastHit hit;
        // Trigger volumes never count, so they may not hide a wall behind them either.
        if (!sensorArea_.raycast(origin, dir, length, hit, obstacleLayers, engine::QueryTriggers::Ignore)) continue;
        if (!countsAsObstacle(hit.collider)) continue;
        any = true;
        sum += lerp(r.atZero, 0, hit.distance / length);
    }
    raycasting = any;
    rayInput = any ? sum : 0.0f;
    ignoreWaypointNow = any && std::fabs(rayInput) > 0.5f;
}

void AICarController::applyInputs() {
    VehicleController& car = *carController;
    const bool forward = car.direction == 1;
    float gas = gasInput;
    if (limitSpeed)
        gas *= maximumSpeed > 0 ? clamp01(lerp(10, 0, car.speed / maximumSpeed)) : 0.0f;
    car.gasInput = forward ? gas : 0.0f;
    car.steerInput = smoothedSteer ? lerp(car.steerInput, steerInput, engine::Time::deltaTime() * 20) : steerInput;
    // In reverse the car controller takes its throttle from the brake input.
    car.brakeInput = forward ? brakeInput : gasInput;
}

void AICarController::checkStuck() {
    VehicleController& car = *carController;
    const float speed = car.speed;
    const Vector3 localVelocity =
        rigid ? transform().inverseTransformDirection(rigid->velocity()) : Vector3{};
    const float before = resetTime;
    if (speed <= kStuckSpeed && localVelocity.z < kStuckForwardSpeed) resetTime += engine::Time::deltaTime();
    // Reversing is what the stuck time reaching 1.2 s starts, not a hold: re-set every step it
    // would cancel the forward that follows a ram and press a car that backed into a wall
    // there until the 6 s give-up.
    if (before < kReverseWhenStuck && resetTime >= kReverseWhenStuck) car.direction = -1;
    if (resetTime >= kGiveUpReverse || speed >= kEndReverseSpeed) {
        car.direction = 1;
        resetTime = 0;
    }
}

void AICarController::onCollisionEnter(const engine::Collision& collision) {
    if (!isRamTag(collision.gameObject()) || !carController) return;
    // Backing off is for what the car ran into. A contact at its tail (it backed or was pushed
    // into a fence, or was rammed from behind) would only drive it into the contact until the
    // stuck check gives up.
    if (collision.contactCount() > 0 && transform().inverseTransformPoint(collision.contact(0).point).z < 0) return;
    carController->direction = -1;
}

void AICarController::onCollisionExit(const engine::Collision& collision) {
    // Each ended contact gets its own timer.
    if (isRamTag(collision.gameObject())) startRoutine(forwardAfterContact());
}

engine::Routine AICarController::forwardAfterContact() {
    co_await engine::waitSeconds(kContactReverseTime);
    if (VehicleController* car = carController.get()) car->direction = 1;
}

void AICarController::onTriggerEnter(engine::Collider& other) {
    if (AIBrakeZone* zone = other.gameObject().getComponent<AIBrakeZone>()) {
        inBrakeZone = true;
        maximumSpeedInBrakeZone = zone->targetSpeed;
    }
}

void AICarController::onTriggerExit(engine::Collider& other) {
    if (other.gameObject().getComponent<AIBrakeZone>()) {
        inBrakeZone = false;
        maximumSpeedInBrakeZone = 0;
    }
}
