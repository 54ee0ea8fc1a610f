#pragma once
// Internal to the nav layer: the crowd behind NavSystem, shared with NavMeshAgent.
#include <recastnavigation/DetourCrowd.h>

#include <memory>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"

namespace engine {

struct NavSystem::Impl {
    Impl(NavSystem& owner, int maxAgents, float maxAgentRadius)
        : owner(owner), maxAgents(maxAgents), maxAgentRadius(maxAgentRadius) {}
    ~Impl() { destroyCrowd(); }

    NavSystem& owner;
    int maxAgents;
    float maxAgentRadius;
    std::shared_ptr<NavMesh> mesh; // outlives the crowd, which points into it
    dtCrowd* crowd = nullptr;
    std::vector<NavMeshAgent*> agents; // registration order
    long pathRequests = 0;

    static dtCrowdAgent* agentOf(NavSystem* system, int index) {
        if (!system || index < 0 || !system->impl_->crowd) return nullptr;
        return system->impl_->crowd->getEditableAgent(index);
    }
    NavMesh::Impl* meshImpl() const { return mesh ? mesh->impl_.get() : nullptr; }

    bool createCrowd();
    void destroyCrowd();
    void add(NavMeshAgent& a);
    void remove(NavMeshAgent& a);
    bool addToCrowd(NavMeshAgent& a);
    // Puts the agent on the surface nearest p, keeping its path when it stays on the same polygon.
    bool place(NavMeshAgent& a, const Vector3& p);
    // Asks the crowd for the agent's destination; false when no surface is near it. Unless
    // forced, a destination near the planned one on the same polygon only moves the path's end.
    bool request(NavMeshAgent& a, bool force = false);
    void clearTarget(NavMeshAgent& a);
    void follow(NavMeshAgent& a, float dt);
    void resync(NavMeshAgent& a);
    dtCrowdAgentParams paramsFor(const NavMeshAgent& a) const;
};

} // namespace engine
