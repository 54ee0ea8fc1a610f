#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Runtime;
class Rigidbody;
namespace bullet {
struct PhysicsWorldState;
struct BodyRecord;
struct ColliderSlot;
struct RigidbodyState;
class BulletAccess;
} // namespace bullet

// The Bullet world of one runtime. Add it with runtime.addSystem<PhysicsWorld>() before
// systems that read poses after the step; otherwise the first collider, rigidbody or query
// adds one (PhysicsWorld::get). Owned by the Runtime, destroyed after every object.
//
// Each fixed step: pending shape changes are applied, moved static colliders, triggers and
// kinematic bodies are pushed to Bullet, Bullet steps once by dt, awake dynamic bodies write
// their pose to their Transforms, and the contacts are read into begin/stay/end lists. Only
// then are hooks called, on every component (disabled ones too) of the objects involved while
// they are active: collision hooks on the collider's object and its rigidbody's object, per
// pair of colliders; trigger hooks likewise on both sides. A hook may destroy or deactivate
// objects. A pair whose collider leaves the world (disabled, inactive, removed) ends silently.
// Queries see the world as of the last step plus colliders added since; moved transforms
// reach it at the next step or syncTransforms().
class PhysicsWorld : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current runtime's world, added on first use.
    static PhysicsWorld& get();

    void fixedStep(float dt) override;
    // A new scene starts with the default gravity, whatever the last one lowered it to.
    void sceneUnloading() override;

    // Default (0, -9.81, 0). A change wakes every dynamic body.
    static Vector3 defaultGravity() { return {0.0f, -9.81f, 0.0f}; }
    Vector3 gravity() const;
    void setGravity(const Vector3& g);

    // Layers that ignore each other neither collide nor trigger (queries use masks instead).
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool layerCollisionIgnored(int a, int b) const;

    // ignoreBody: skips that body and the triggers riding on it (a vehicle's own wheel rays).
    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide,
                 const Rigidbody* ignoreBody = nullptr);
    // Every hit along the ray, nearest first, into `out` (cleared); returns the count.
    int raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, std::vector<RaycastHit>& out,
                   LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
    bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance, RaycastHit& hit,
                    LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide,
                    const Rigidbody* ignoreBody = nullptr);
    // Colliders overlapping the sphere into `out` (cleared), each once; returns the count.
    int overlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, LayerMask mask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::Collide);

    // Pushes moved transforms of static colliders, triggers and bodies to Bullet now.
    void syncTransforms();

    int collisionObjectCount() const; // in Bullet's world
    uint64_t stepCount() const;

private:
    friend class Collider;
    friend class PhysicsQueryArea;
    friend class Rigidbody;
    friend class bullet::BulletAccess;

    // Used by colliders and rigidbodies.
    bullet::BodyRecord* addColliderObject(Collider& c, Rigidbody* rider);
    void updateColliderShape(bullet::BodyRecord& r);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void removeRecord(bullet::BodyRecord* r);
    bullet::ColliderSlot* addSlot(Collider& c);
    void removeSlot(bullet::ColliderSlot* s);
    void markDirty(bullet::RigidbodyState& s);
    void forgetDirty(bullet::RigidbodyState& s);
    void flush();

    void rebuildBody(bullet::RigidbodyState& s);
    void readdRecord(bullet::BodyRecord& r);
    void pushTransforms();
    void readContacts();
    void dispatchEvents();

    Runtime* runtime_ = nullptr;
    std::unique_ptr<bullet::PhysicsWorldState> s_;
    static PhysicsWorld* cached_;
};

} // namespace engine
