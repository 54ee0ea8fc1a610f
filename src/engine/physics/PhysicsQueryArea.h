#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class PhysicsWorld;
namespace bullet {
struct AreaCandidate;
}

// Many rays in one small area: gather() looks up once what lies in the box, then each
// raycast tests only that. A raycast returns exactly what Physics::raycast returns for the
// same ray (nearest hit, point, normal, distance, collider; masks and triggers alike). A ray
// leaving the box is cast against the whole world instead, and anything changing in the world
// (a step, syncTransforms, colliders added, removed or reshaped) gathers again first.
class PhysicsQueryArea {
public:
    PhysicsQueryArea();
    ~PhysicsQueryArea();
    PhysicsQueryArea(const PhysicsQueryArea&) = delete;
    PhysicsQueryArea& operator=(const PhysicsQueryArea&) = delete;

    // The box [min, max] in the current runtime's world.
    void gather(const Vector3& min, const Vector3& max);
    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);

    int candidateCount() const;
    int gatherCount() const { return gathers_; } // lookups so far, for tests

private:
    void collect();

    PhysicsWorld* world_ = nullptr;
    uint64_t epoch_ = 0;
    Vector3 min_{}, max_{};
    std::vector<bullet::AreaCandidate> found_;
    int gathers_ = 0;
};

} // namespace engine
