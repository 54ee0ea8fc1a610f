#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggers.h"
#include "engine/physics/RaycastHit.h"
#include "engine/weapons/WeaponHit.h"

namespace engine {

class Rigidbody;

// A fast body that moves itself and sweeps every step: each physics step it advances along
// `velocity` (plus gravity when `useGravity`), casting from where it is to where it would be (a
// ray, or a sphere of `radius`), so no speed carries it through a wall and it is never seen
// behind one. It hits nothing of its owner's hierarchy nor of its own. The first hit places it
// at the hit point, raises OnHit and removes it (after the hook); `lifeTime` running out
// raises OnExpired and removes it. It faces along its velocity.
//
// A Rigidbody on its object is made kinematic and follows it (so triggers riding on it and
// other bodies meet it); steer through setVelocity, not the body. Give it no solid collider
// that could block its own owner's car; a trigger is fine.
class Projectile : public Component {
    DERBY_COMPONENT(Projectile)
public:
    Ref<GameObject> Owner;
    float lifeTime = 5;
    float radius = 0; // 0: a ray along the path
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Ignore;
    bool useGravity = false;
    bool faceVelocity = true;
    bool removeOnHit = true;

    Event<const WeaponHit&> OnHit;
    Event<> OnExpired;

    // Sets the owner and the launch velocity.
    void launch(const Vector3& velocity, GameObject* owner);
    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    bool hasHit() const { return hit_; }

    void awake() override;
    void fixedUpdate() override;

private:
    bool sweep(const Vector3& from, const Vector3& to, RaycastHit& out);
    void strike(const RaycastHit& h);

    Rigidbody* body_ = nullptr;
    Vector3 velocity_{};
    double bornAt_ = 0;
    bool hit_ = false;
};

} // namespace engine
