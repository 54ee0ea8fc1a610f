#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Prefab.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/weapons/WeaponHit.h"

namespace engine {

class GameObject;

// The damage a projectile deals. Next to a Projectile it acts on the projectile's hit. A plain
// one sends "ApplyDamage" with `Damage` to the struck object. An explosive one (`Explosive`)
// damages every object with a collider inside `Radius` of the blast instead: Damage × (1 −
// d / Radius), d the distance to the object's nearest collider bounds, once per object however
// many colliders it has, and only where a line from the blast to it is not blocked by another
// object (`losMask` chooses what can block).
class ProjectileDamage : public Component {
    DERBY_COMPONENT(ProjectileDamage)
public:
    float Damage = 10;
    bool Explosive = false;
    float Radius = 5;
    LayerMask mask = kAllLayers;    // what the blast can reach
    LayerMask losMask = kAllLayers; // what blocks it
    Prefab Effect;                  // shown where it goes off, when valid
    // The game's filter of what it may damage (tags to ignore, the owner...); all when empty.
    std::function<bool(GameObject&)> DoDamageCheck;

    // Each damaged object with the amount it received.
    Event<GameObject&, float> OnDamage;

    // Goes off where the projectile is: effect, damage (area damage when explosive, else none:
    // nothing was struck) and removal.
    void Active();
    // Goes off at a hit: effect, damage to the struck object (or the blast there), removal.
    void Active(const WeaponHit& hit);

    void awake() override;

private:
    void blast(const Vector3& center, const Vector3& sightFrom, GameObject* struck);
    void damageObject(GameObject& obj, float amount);
    bool done_ = false;
};

} // namespace engine
