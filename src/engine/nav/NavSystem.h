#pragma once
#include <memory>

#include "engine/core/EngineSystem.h"
#include "engine/core/Vector3.h"

namespace engine {

class NavMesh;
class NavMeshAgent;

// The scene's nav mesh and Detour's crowd, which plans paths and steers every enabled
// NavMeshAgent. The crowd steps once per fixed step, after every fixedUpdate: agents that follow
// their object (updatePosition false) are first put at its pose, so the desiredVelocity an AI
// reads in the next fixedUpdate was planned from where its car ended this step. Add this system
// after the physics system so that pose is the one after the physics step.
// A scene unload drops the mesh (it belongs to the arena); agents stay registered without paths.
class NavSystem : public EngineSystem {
public:
    explicit NavSystem(int maxAgents = 64, float maxAgentRadius = 3.0f);
    ~NavSystem() override;

    // Agents move to the new mesh at their objects' positions and ask again for their
    // destinations. Null or an invalid mesh leaves every agent without a path.
    void setNavMesh(std::shared_ptr<NavMesh> mesh);
    const std::shared_ptr<NavMesh>& navMesh() const;
    bool hasNavMesh() const; // a valid mesh with its crowd

    int agentCount() const; // registered: enabled agents on active objects
    int maxAgents() const;  // that fit in the crowd at once; later ones wait for a free slot
    // Paths the crowd was asked to plan so far (new destinations, re-requests after a warp or a
    // new mesh): each costs a path search and a fresh local boundary, so tests and benches watch it.
    long pathRequests() const;

    // Box searched for the surface around destinations and agents' positions.
    Vector3 queryHalfExtents{3.0f, 4.0f, 3.0f};

    void fixedStep(float dt) override;
    void sceneUnloading() override;

private:
    friend class NavMeshAgent;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
