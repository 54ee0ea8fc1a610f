#pragma once
#include <limits>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

// Queries and settings of the current runtime's PhysicsWorld. Casts hit triggers unless told
// QueryTriggers::Ignore; disabled colliders and inactive objects are never hit. A layer is
// GameObject::layer(); a mask holds one bit per layer (layerBit).
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                        LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
    static bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
    // Nearest first.
    static std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity, LayerMask mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
    static bool linecast(const Vector3& from, const Vector3& to, RaycastHit& hit, LayerMask mask = kAllLayers,
                         QueryTriggers triggers = QueryTriggers::Collide);
    static bool linecast(const Vector3& from, const Vector3& to, LayerMask mask = kAllLayers,
                         QueryTriggers triggers = QueryTriggers::Collide);
    // A sphere swept along the ray; the hit distance is how far its centre travelled.
    static bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, LayerMask mask = kAllLayers,
                           QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<Collider*> overlapSphere(const Vector3& center, float radius, LayerMask mask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);

    static Vector3 gravity();
    static void setGravity(const Vector3& g);
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    static void syncTransforms();
};

} // namespace engine
