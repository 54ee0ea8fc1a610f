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

// A fast body whose every physics step is swept: before each step it casts from where it was
// at the previous step to where it is now (a ray, or a sphere of `radius`), so no speed carries
// it through a wall. It hits nothing of its owner's hierarchy nor of its own. The first hit
// raises OnHit and removes it (after the hook, in the same step); so does `lifeTime` running
// out, raising OnExpired instead.
//
// With a Rigidbody on its object the body moves it (gravity, drag, the game's steering); give
// that body no solid collider (a trigger is fine), so Bullet never pushes it off course before
// the sweep sees the contact. Without one it moves itself along `velocity` (and gravity when
// `useGravity`).
class Projectile : public Component {
    DERBY_COMPONENT(Projectile)
public:
    Ref<GameObject> Owner;
    float lifeTime = 5;
    float radius = 0; // 0: a ray along the path
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Ignore;
    bool useGravity = false;          // without a Rigidbody only
    bool removeOnHit = true;

    Event<const WeaponHit&> OnHit;
    Event<> OnExpired;

    // Sets the owner and the launch velocity (on the body when there is one).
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
    Vector3 last_{};
    double bornAt_ = 0;
    bool hit_ = false;
};

} // namespace engine
