#pragma once
#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

namespace engine {

class NavSystem;

// An object that plans and steers over the nav mesh as a member of the NavSystem's crowd. It
// joins the crowd while enabled on an active object and leaves when disabled or removed; with
// no NavSystem or no nav mesh it simply has no path. Fields may change at any time and apply at
// the next fixed step.
//
// For a car driven by physics, clear updatePosition and updateRotation: the agent is then only a
// planner that follows the object (snapped to the mesh every fixed step) and offers
// desiredVelocity for the driving AI to steer by.
class NavMeshAgent : public Component {
    DERBY_COMPONENT(NavMeshAgent)
public:
    NavMeshAgent() = default;
    ~NavMeshAgent() override;

    float radius = 1.2f;        // m
    float height = 2.0f;        // m
    float speed = 12.0f;        // m/s, the most the crowd will ask for
    float acceleration = 8.0f;  // m/s², limits velocity() (desiredVelocity turns at once)
    float angularSpeed = 180.0f; // degrees/s, for updateRotation
    float baseOffset = 0.0f;    // m from the surface up to the object's pivot
    // 0..99, lower is more important: important agents hold their line and push others less
    // aside; unimportant ones give way and keep more room.
    int avoidancePriority = 50;
    // Off: the desired velocity heads for the path alone, ignoring other agents (a car that
    // means to ram another must not be steered around it).
    bool obstacleAvoidance = true;
    bool updatePosition = true; // the crowd moves the object; otherwise the agent follows it
    bool updateRotation = true; // the object turns to face its velocity
    bool isStopped = false;     // keeps the path but asks for no speed

    // False when there is no nav mesh, the agent is not in the crowd, or no surface is near the
    // target. The path is planned at the next fixed step (pathPending until then). Cheap to call
    // every step: a target that stays on the same polygon within a metre of the one planned for
    // keeps the path and only moves its end.
    bool setDestination(const Vector3& target);
    void resetPath();
    // Moves the agent (and, with updatePosition, its object) to the surface nearest position.
    bool warp(const Vector3& position);

    // The destination as snapped to the mesh; the object's position when there is none.
    Vector3 destination() const;
    // World m/s the crowd wants now, avoidance included; zero without a path or when stopped.
    Vector3 desiredVelocity() const;
    // The crowd's velocity, or the object's measured one while following it.
    Vector3 velocity() const;
    // Where the crowd has the agent: on the surface, without baseOffset.
    Vector3 nextPosition() const;
    // The next corner of the path; the destination on the last leg.
    Vector3 steeringTarget() const;
    // Along the path; 0 without a destination, infinity while it is not known yet.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    bool isPathPartial() const; // the destination cannot be reached; the path ends near it
    bool isOnNavMesh() const;
    bool inCrowd() const { return crowdIndex_ >= 0; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavSystem;
    void joinSystem();
    void leaveSystem();

    NavSystem* system_ = nullptr;
    int crowdIndex_ = -1;
    bool warnedFull_ = false;
    bool hasDestination_ = false;
    Vector3 requested_;   // as asked, asked again when the mesh changes
    Vector3 destination_; // on the mesh
    Vector3 plannedFor_;  // the destination the path was last planned for
    // What the last request asked for and what it set (polygon 0: nothing to reuse).
    Vector3 lastAsked_;
    Vector3 lastSet_;
    uint32_t lastPoly_ = 0;
    // Following the object (updatePosition false).
    bool hasFollowed_ = false;
    Vector3 followed_;         // last synced point on the surface
    Vector3 followedFrom_;     // last object position read
    Vector3 measuredVelocity_;
};

} // namespace engine
