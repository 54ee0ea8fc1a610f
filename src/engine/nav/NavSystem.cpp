#include "engine/nav/NavSystem.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/internal/NavMeshImpl.h"
#include "engine/nav/internal/NavSystemImpl.h"

namespace engine {
namespace {

// Avoidance configurations by priority band, most important first: stick to the own desired
// velocity, look less far ahead and fear collisions less, so less important agents give way.
struct AvoidanceBand { float weightDesVel, weightToi, horizTime; };
constexpr AvoidanceBand kBands[] = {{3.0f, 1.5f, 1.5f}, {2.5f, 2.0f, 2.0f}, {2.0f, 2.5f, 2.5f}, {1.5f, 3.0f, 3.0f}};
constexpr int kBandCount = static_cast<int>(sizeof(kBands) / sizeof(kBands[0]));
static_assert(kBandCount <= DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS);

// How far the surface point may lag the object (pressed against a wall, over an unwalkable
// patch) before we treat it as a teleport and place the agent afresh.
constexpr float kFollowSlack = 0.5f;

// A destination this close to the one last planned for, on the same polygon, is not planned
// again: its path's end slides to it instead. A new request costs a path search and a fresh
// local boundary, and an AI gives its destination every step while the target creeps.
constexpr float kReplanDistance = 1.0f;

void setV(float* out, const Vector3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void clearMotion(dtCrowdAgent& ag) {
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    ag.desiredSpeed = 0;
}

Vector3 surfacePoint(const NavMeshAgent& a) { return a.transform().position() - Vector3::up() * a.baseOffset; }

} // namespace

// ---------------------------------------------------------------- crowd

bool NavSystem::Impl::createCrowd() {
    NavMesh::Impl* m = meshImpl();
    if (!m) return false;
    crowd = dtAllocCrowd();
    if (!crowd || !crowd->init(maxAgents, maxAgentRadius, m->mesh)) {
        Log::error("Nav crowd could not be created");
        destroyCrowd();
        return false;
    }
    for (int i = 0; i < kBandCount; ++i) {
        dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
        p.velBias = 0.5f;
        p.weightDesVel = kBands[i].weightDesVel;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = kBands[i].weightToi;
        p.horizTime = kBands[i].horizTime;
        // Adaptive sampling refined three times: fine enough near a stop, cheap enough for 64 cars.
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 3;
        crowd->setObstacleAvoidanceParams(i, &p);
    }
    return true;
}

void NavSystem::Impl::destroyCrowd() {
    for (NavMeshAgent* a : agents) {
        a->crowdIndex_ = -1;
        a->hasFollowed_ = false;
    }
    if (crowd) dtFreeCrowd(crowd);
    crowd = nullptr;
}

dtCrowdAgentParams NavSystem::Impl::paramsFor(const NavMeshAgent& a) const {
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = std::max(a.radius, 0.05f);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = a.isStopped ? 0.0f : std::max(a.speed, 0.0f);
    // The crowd gathers walls and neighbours within this range. An agent that avoids nothing
    // needs only the neighbours it could overlap (the crowd still pushes overlapping agents
    // apart), and its walls are never used.
    p.collisionQueryRange = a.obstacleAvoidance ? p.radius * 12.0f : p.radius + maxAgentRadius;
    p.pathOptimizationRange = p.radius * 30.0f;
    const int prio = std::clamp(a.avoidancePriority, 0, 99);
    // Each agent pushes itself away from neighbours by its own weight: the important one moves less.
    p.separationWeight = 0.5f + 2.5f * static_cast<float>(prio) / 99.0f;
    p.obstacleAvoidanceType = static_cast<unsigned char>(prio * kBandCount / 100);
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (a.obstacleAvoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.queryFilterType = 0;
    p.userData = const_cast<NavMeshAgent*>(&a);
    return p;
}

// ---------------------------------------------------------------- agents

void NavSystem::Impl::add(NavMeshAgent& a) {
    if (std::find(agents.begin(), agents.end(), &a) != agents.end()) return;
    agents.push_back(&a);
    a.system_ = &owner;
    a.crowdIndex_ = -1;
    a.hasFollowed_ = false;
    if (crowd) addToCrowd(a);
}

void NavSystem::Impl::remove(NavMeshAgent& a) {
    if (crowd && a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
    std::erase(agents, &a);
    a.system_ = nullptr;
    a.crowdIndex_ = -1;
    a.hasDestination_ = false;
    a.hasFollowed_ = false;
}

bool NavSystem::Impl::addToCrowd(NavMeshAgent& a) {
    if (!crowd) return false;
    const dtCrowdAgentParams params = paramsFor(a);
    float pos[3];
    setV(pos, surfacePoint(a));
    int idx = crowd->addAgent(pos, &params);
    if (idx < 0) {
        if (!a.warnedFull_)
            Log::warning("Nav crowd is full (" + std::to_string(maxAgents) + " agents); '" + a.gameObject().name() +
                         "' waits for a free slot");
        a.warnedFull_ = true;
        return false;
    }
    a.crowdIndex_ = idx;
    a.warnedFull_ = false;
    // Detour's own placement looks only 1.5 m up and down; ours uses queryHalfExtents.
    crowd->getEditableAgent(idx)->state = DT_CROWDAGENT_STATE_INVALID;
    place(a, surfacePoint(a));
    return true;
}

bool NavSystem::Impl::place(NavMeshAgent& a, const Vector3& p) {
    dtCrowdAgent* ag = agentOf(&owner, a.crowdIndex_);
    NavMesh::Impl* m = meshImpl();
    if (!ag || !m) return false;
    const dtQueryFilter* filter = crowd->getFilter(0);
    Vector3 onMesh;
    dtPolyRef ref = m->nearest(p, owner.queryHalfExtents, &onMesh);
    float at[3];
    if (!ref) {
        setV(at, p);
        ag->corridor.reset(0, at);
        dtVcopy(ag->npos, at);
        ag->boundary.reset();
        ag->nneis = 0;
        clearMotion(*ag);
        ag->state = DT_CROWDAGENT_STATE_INVALID;
        return false;
    }
    setV(at, onMesh);
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && ref == ag->corridor.getFirstPoly()) {
        // Same polygon: slide along it and keep the path.
        ag->corridor.movePosition(at, m->query, filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
        return true;
    }
    // As dtCrowd::addAgent does, which has no warp of its own.
    ag->corridor.reset(ref, at);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ag->ncorners = 0;
    clearMotion(*ag);
    dtVcopy(ag->npos, at);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    if (a.hasDestination_) request(a, true); // the corridor was reset: plan from here
    return true;
}

bool NavSystem::Impl::request(NavMeshAgent& a, bool force) {
    NavMesh::Impl* m = meshImpl();
    dtCrowdAgent* ag = agentOf(&owner, a.crowdIndex_);
    if (!ag || !m) return false;
    // The same point asked again while the crowd still holds what the last request set:
    // the request would find the same polygon and point and leave everything as it is.
    auto same = [](const float* v, const Vector3& p) { return v[0] == p.x && v[1] == p.y && v[2] == p.z; };
    if (!force && a.lastPoly_ && a.hasDestination_ && a.requested_ == a.lastAsked_ &&
        ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->targetRef == a.lastPoly_ &&
        ag->corridor.getLastPoly() == a.lastPoly_ && same(ag->targetPos, a.lastSet_) &&
        same(ag->corridor.getTarget(), a.lastSet_))
        return true;
    a.lastPoly_ = 0;
    Vector3 onMesh;
    dtPolyRef ref = m->nearest(a.requested_, owner.queryHalfExtents, &onMesh);
    float at[3];
    setV(at, onMesh);
    const bool planning = ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
                          ag->targetState != DT_CROWDAGENT_TARGET_FAILED &&
                          ag->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
    if (!force && ref && a.hasDestination_ && planning && ref == ag->targetRef &&
        Vector3::distance(onMesh, a.plannedFor_) <= kReplanDistance) {
        // Same polygon, close by: the path stays right, only its end moves.
        dtVcopy(ag->targetPos, at);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getLastPoly() == ref)
            ag->corridor.moveTargetPosition(at, m->query, crowd->getFilter(0));
        a.destination_ = onMesh;
        a.lastAsked_ = a.requested_;
        a.lastSet_ = onMesh;
        a.lastPoly_ = ref;
        return true;
    }
    if (!ref || !crowd->requestMoveTarget(a.crowdIndex_, ref, at)) {
        clearTarget(a);
        return false;
    }
    ++pathRequests;
    a.destination_ = onMesh;
    a.plannedFor_ = onMesh;
    a.hasDestination_ = true;
    return true;
}

void NavSystem::Impl::clearTarget(NavMeshAgent& a) {
    a.hasDestination_ = false;
    if (dtCrowdAgent* ag = agentOf(&owner, a.crowdIndex_)) {
        crowd->resetMoveTarget(a.crowdIndex_);
        // The crowd stops steering an agent without a target but leaves its last velocities.
        clearMotion(*ag);
        ag->ncorners = 0;
    }
}

void NavSystem::Impl::follow(NavMeshAgent& a, float dt) {
    dtCrowdAgent* ag = agentOf(&owner, a.crowdIndex_);
    NavMesh::Impl* m = meshImpl();
    if (!ag || !m) return;
    const Vector3 p = surfacePoint(a);
    a.measuredVelocity_ = a.hasFollowed_ && dt > 0 ? (p - a.followedFrom_) / dt : Vector3{};
    a.followedFrom_ = p;
    bool synced = false;
    if (ag->state == DT_CROWDAGENT_STATE_WALKING && ag->corridor.getPathCount() > 0) {
        float at[3];
        setV(at, p);
        ag->corridor.movePosition(at, m->query, crowd->getFilter(0));
        const float* q = ag->corridor.getPos();
        const float dx = q[0] - p.x, dz = q[2] - p.z, slack = a.radius + kFollowSlack;
        if (dx * dx + dz * dz <= slack * slack && std::fabs(q[1] - p.y) <= owner.queryHalfExtents.y) {
            dtVcopy(ag->npos, q);
            synced = true;
        }
    }
    if (!synced) {
        // Teleported, or off the surface: find it again (and replan when the polygon changed).
        place(a, p);
        a.measuredVelocity_ = {};
    }
    a.followed_ = toVector3(ag->npos);
    a.hasFollowed_ = true;
    // Neighbours avoid the agent by the velocity it really has.
    setV(ag->vel, a.measuredVelocity_);
}

void NavSystem::Impl::resync(NavMeshAgent& a) {
    dtCrowdAgent* ag = agentOf(&owner, a.crowdIndex_);
    NavMesh::Impl* m = meshImpl();
    if (!ag || !m || !a.hasFollowed_ || ag->state != DT_CROWDAGENT_STATE_WALKING) return;
    // Undo the crowd's own integration: the object, not the crowd, moves this agent.
    float at[3];
    setV(at, a.followed_);
    ag->corridor.movePosition(at, m->query, crowd->getFilter(0));
    dtVcopy(ag->npos, ag->corridor.getPos());
    setV(ag->vel, a.measuredVelocity_);
}

// ---------------------------------------------------------------- system

NavSystem::NavSystem(int maxAgents, float maxAgentRadius)
    : impl_(std::make_unique<Impl>(*this, std::max(maxAgents, 1), std::max(maxAgentRadius, 0.1f))) {}

NavSystem::~NavSystem() {
    // Objects go before systems, so none should be left; never leave one pointing here.
    for (NavMeshAgent* a : impl_->agents) {
        a->system_ = nullptr;
        a->crowdIndex_ = -1;
    }
    impl_->agents.clear();
}

void NavSystem::setNavMesh(std::shared_ptr<NavMesh> mesh) {
    impl_->destroyCrowd();
    impl_->mesh = std::move(mesh);
    if (!impl_->mesh || !impl_->mesh->isValid() || !impl_->createCrowd()) return;
    // Index-based and on a copy: adding cannot change the list, but stay safe.
    std::vector<NavMeshAgent*> agents = impl_->agents;
    for (NavMeshAgent* a : agents) impl_->addToCrowd(*a);
}

const std::shared_ptr<NavMesh>& NavSystem::navMesh() const { return impl_->mesh; }
bool NavSystem::hasNavMesh() const { return impl_->crowd != nullptr; }
int NavSystem::agentCount() const { return static_cast<int>(impl_->agents.size()); }
int NavSystem::maxAgents() const { return impl_->maxAgents; }
long NavSystem::pathRequests() const { return impl_->pathRequests; }

void NavSystem::sceneUnloading() { setNavMesh(nullptr); }

void NavSystem::fixedStep(float dt) {
    Impl& m = *impl_;
    if (!m.crowd || dt <= 0) return;
    for (NavMeshAgent* a : m.agents) {
        if (a->crowdIndex_ < 0 && !m.addToCrowd(*a)) continue;
        const dtCrowdAgentParams params = m.paramsFor(*a);
        m.crowd->updateAgentParameters(a->crowdIndex_, &params);
        if (!a->updatePosition) {
            m.follow(*a, dt);
        } else if (m.crowd->getAgent(a->crowdIndex_)->state == DT_CROWDAGENT_STATE_INVALID) {
            m.place(*a, surfacePoint(*a)); // Detour never retries an agent it could not place
        }
    }
    m.crowd->update(dt, nullptr);
    for (NavMeshAgent* a : m.agents) {
        const dtCrowdAgent* ag = Impl::agentOf(this, a->crowdIndex_);
        if (!ag) continue;
        if (!a->updatePosition) {
            m.resync(*a);
        } else if (ag->state == DT_CROWDAGENT_STATE_WALKING) {
            a->transform().setPosition(toVector3(ag->npos) + Vector3::up() * a->baseOffset);
        }
        if (a->updateRotation) {
            Vector3 v = a->velocity();
            v.y = 0;
            if (v.sqrMagnitude() > 0.01f) {
                Transform& t = a->transform();
                t.setRotation(Quaternion::rotateTowards(t.rotation(), Quaternion::lookRotation(v), a->angularSpeed * dt));
            }
        }
    }
}

} // namespace engine
