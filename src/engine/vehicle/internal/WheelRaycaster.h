#pragma once
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace engine {
class PhysicsWorld;
}

namespace engine::vehicle {

// The wheel rays of one vehicle. Nearby mode (the default) tests only the solid objects whose
// broadphase bounds overlap the wheels' reach, gathered once per step by gather(); world mode
// walks the whole broadphase for each ray as Bullet's default raycaster does. Both skip the
// car's own body, triggers and layers the car does not collide with, and accept static
// colliders (plain collision objects, which Bullet's default raycaster ignores). Boxes are hit
// exactly: Bullet's convex ray cast is off by centimetres on an arena-sized floor, which
// shakes a car resting on it.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(PhysicsWorld& world, btCollisionWorld& bullet, const btCollisionObject& self);

    bool nearbyOnly = true;
    int layer = 0; // the car's layer, for the layer matrix

    // Collects what rays inside [lo, hi] can hit. Only nearby mode needs it.
    void gather(const btVector3& lo, const btVector3& hi);
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

    size_t candidateCount() const { return near_.size(); }
    // Would a wheel ray stop on this object?
    bool accepts(const btCollisionObject* o) const;

    // The closest hit on one object closer than hit.fraction; false when there is none.
    struct Hit {
        btScalar fraction = 1;
        btVector3 point{0, 0, 0}, normal{0, 1, 0};
        const btCollisionObject* object = nullptr;
    };
    static bool rayObject(const btCollisionObject& o, const btVector3& from, const btVector3& to, Hit& hit);

private:
    PhysicsWorld& world_;
    btCollisionWorld& bullet_;
    const btCollisionObject& self_;
    std::vector<btCollisionObject*> near_;
};

} // namespace engine::vehicle
