#pragma once
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/internal/BodyRecord.h"
#include "engine/physics/internal/RigidbodyState.h"

namespace engine::bullet {

// What every query accepts: records by kind and body, colliders by layer.
struct QueryFilter {
    LayerMask mask;
    bool ignoreTriggers;
    const Rigidbody* ignoreBody;

    bool accepts(const BodyRecord* r) const {
        if (!r || !r->alive || !r->inWorld || !r->hasShape) return false;
        if (ignoreTriggers && r->kind == BodyKind::Trigger) return false;
        if (ignoreBody && r->rigidbody == ignoreBody) return false;
        if (r->collider && !(mask & layerBit(r->collider->gameObject().layer()))) return false;
        return true;
    }
    // The collider a hit on the record's shape (or on its compound child `index`) stands for,
    // or null when its layer is masked out.
    Collider* resolve(const BodyRecord* r, int index) const {
        if (!r) return nullptr;
        Collider* c = childOf(*r, index);
        if (!c || !(mask & layerBit(c->gameObject().layer()))) return nullptr;
        return c;
    }
    static Collider* childOf(const BodyRecord& r, int index) {
        if (r.collider) return r.collider;
        if (!r.body) return nullptr;
        const auto& kids = r.body->childColliders;
        if (kids.empty()) return nullptr;
        return (index >= 0 && index < static_cast<int>(kids.size())) ? kids[static_cast<size_t>(index)] : kids[0];
    }
};

} // namespace engine::bullet
