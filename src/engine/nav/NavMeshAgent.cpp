/*
 * Lets game code steer one member of the NavSystem's crowd: it passes requests on to the system
 * and turns raw Detour crowd state into answers about path, velocity and position. system_ and
 * crowdIndex_ tie the object to its crowd slot; queries fetch the slot afresh through agentOf()
 * and fall back to a neutral value when there is none. Path queries also need hasDestination_,
 * then sort Detour's target state with pending() and planned().
 */
#include "engine/nav/NavMeshAgent.h"

#include <recastnavigation/DetourCommon.h>

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/nav/internal/NavMeshImpl.h"
#include "engine/nav/internal/NavSystemImpl.h"

namespace engine {
namespace {

// A first request has no route yet, while a replan (targetReplan set) still has its old corridor,
// so REQUESTING counts as pending for the former alone.
bool pending(const dtCrowdAgent& ag) {
    return (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING && !ag.targetReplan) ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// True when the corridor holds something to steer along. Detour puts a provisional corridor in
// place before it queues the full search, so the two waiting states count here as well as in
// pending(): hasPath() and pathPending() can both be true.
bool planned(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_VALID || ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH ||
           (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING && ag.targetReplan);
}

float dist(const float* a, const float* b) { return dtVdist(a, b); }

} // namespace

// joinSystem() hands the system a reference to this agent, so it must be withdrawn before the
// object dies.
NavMeshAgent::~NavMeshAgent() { leaveSystem(); }

void NavMeshAgent::onEnable() { joinSystem(); }
void NavMeshAgent::onDisable() { leaveSystem(); }

void NavMeshAgent::joinSystem() {
    if (system_) return;
    Runtime* rt = Runtime::current();
    if (NavSystem* s = rt ? rt->getSystem<NavSystem>() : nullptr) s->impl_->add(*this);
}

void NavMeshAgent::leaveSystem() {
    if (system_) system_->impl_->remove(*this);
}

// The return value is request()'s own. An agent outside the crowd is turned down before requested_
// changes, so the earlier target stays on record.
bool NavMeshAgent::setDestination(const Vector3& target) {
    if (!system_ && isActiveAndEnabled()) joinSystem(); // the system may have come after us
    if (!system_ || crowdIndex_ < 0) return false;
    // Must be stored before request(), which receives the agent but no target.
    requested_ = target;
    return system_->impl_->request(*this);
}

void NavMeshAgent::resetPath() {
    if (system_) system_->impl_->clearTarget(*this);
    hasDestination_ = false;
}

bool NavMeshAgent::warp(const Vector3& position) {
    // Without a crowd slot ag is null, m then stays null too, and the warp is refused before
    // system_ is used.
    dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    NavMesh::Impl* m = ag ? system_->impl_->meshImpl() : nullptr;
    // A warp to nowhere leaves the agent where it was.
    if (!m || !m->nearest(position, system_->queryHalfExtents, nullptr)) return false;
    if (!system_->impl_->place(*this, position)) return false;
    // Forgets the followed motion, so velocity() reads zero until the object has been followed
    // again.
    hasFollowed_ = false;
    // Uses the crowd's point rather than the one asked for: a surface at y = 2 with baseOffset 0.5
    // puts the pivot at 2.5. nextPosition() subtracts the same offset when it has no agent.
    if (updatePosition) transform().setPosition(toVector3(ag->npos) + Vector3::up() * baseOffset);
    return true;
}

Vector3 NavMeshAgent::destination() const { return hasDestination_ ? destination_ : transform().position(); }

// nvel is the steering wish before the acceleration limit; velocity() reads vel, which has the
// limit applied.
Vector3 NavMeshAgent::desiredVelocity() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    if (!ag || isStopped || !hasDestination_ || ag->state != DT_CROWDAGENT_STATE_WALKING || !planned(*ag)) return {};
    return toVector3(ag->nvel);
}

Vector3 NavMeshAgent::velocity() const {
    if (!updatePosition) return hasFollowed_ ? measuredVelocity_ : Vector3{};
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag ? toVector3(ag->vel) : Vector3{};
}

Vector3 NavMeshAgent::nextPosition() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag ? toVector3(ag->npos) : transform().position() - Vector3::up() * baseOffset;
}

// cornerVerts starts with the nearest corner, so its first three floats are the point wanted. With
// no destination the agent's own position comes back, giving a caller nowhere to go.
Vector3 NavMeshAgent::steeringTarget() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    if (ag && hasDestination_ && planned(*ag) && ag->ncorners > 0) return toVector3(ag->cornerVerts);
    return hasDestination_ ? destination_ : nextPosition();
}

// Sums the legs from the agent through the path's corners: legs of 3 m and 4 m, the second ending
// the path, give 7. Infinity stands for not known, so a test such as "distance < 2" does not pass
// while a path is pending.
float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_) return 0.0f;
    dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    NavMesh::Impl* m = system_ ? system_->impl_->meshImpl() : nullptr;
    constexpr float kUnknown = std::numeric_limits<float>::infinity();
    if (!ag || !m || ag->state != DT_CROWDAGENT_STATE_WALKING || pending(*ag) || !planned(*ag)) return kUnknown;
    constexpr int kMaxCorners = 32;
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    const int n = ag->corridor.findCorners(corners, flags, polys, kMaxCorners, m->query,
                                           system_->impl_->crowd->getFilter(0));
    float total = 0;
    // Stays at the agent if no corner is found, which makes the remainder below a straight line
    // from there.
    const float* from = ag->npos;
    for (int i = 0; i < n; ++i) {
        total += dist(from, &corners[i * 3]);
        from = &corners[i * 3];
    }
    // Beyond the corners we looked at: at least the straight line to the path's end.
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) total += dist(from, ag->corridor.getTarget());
    return total;
}

bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag && hasDestination_ && planned(*ag);
}

bool NavMeshAgent::pathPending() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag && hasDestination_ && pending(*ag);
}

// Tells a partial path by its corridor ending on another polygon than the target's. Asked in the
// VALID state alone, because a provisional corridor may also stop short while the search runs.
bool NavMeshAgent::isPathPartial() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag && hasDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
           ag->corridor.getLastPoly() != ag->targetRef;
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = NavSystem::Impl::agentOf(system_, crowdIndex_);
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

} // namespace engine
