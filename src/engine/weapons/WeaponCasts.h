#pragma once
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class GameObject;

// Casts that never report anything in the hierarchies they are told to skip (a shooter's car
// and its children, the projectile itself).
class WeaponCasts {
public:
    // The object that stands for obj's vehicle: its highest ancestor (itself included) with a
    // Rigidbody, else its root. A folder object holding every car has no body, so it is never chosen.
    static GameObject& vehicleOf(const GameObject& obj);
    // Whether obj is root or below it.
    static bool inHierarchy(const GameObject& obj, const GameObject* root);
    // The nearest hit along the ray outside skipA's and skipB's hierarchies. radius > 0 sweeps a
    // sphere; where the nearest sphere hit is skipped it falls back to a ray of the centre.
    static bool cast(const Vector3& origin, const Vector3& direction, float maxDistance, float radius,
                     RaycastHit& hit, LayerMask mask, QueryTriggers triggers, const GameObject* skipA,
                     const GameObject* skipB = nullptr);
    // Whether nothing outside `target`'s and `skip`'s hierarchies lies between from and to.
    static bool lineOfSight(const Vector3& from, const Vector3& to, const GameObject& target, LayerMask mask,
                            const GameObject* skip = nullptr);
};

} // namespace engine
