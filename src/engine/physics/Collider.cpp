/*
 * Ties a collider to the physics world while it is enabled. attach() picks one of two forms: a
 * solid collider under a Rigidbody joins that body's colliders, while a trigger or a collider
 * without a body gets a record of its own. Later changes go to record_ if there is one, otherwise
 * to the body. detach() undoes either form and may be called repeatedly.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BodyRecord.h"
#include "engine/physics/internal/BulletMath.h"
#include "engine/physics/internal/PhysicsWorldState.h"
#include "engine/physics/internal/RigidbodyState.h"

namespace engine {

using namespace bullet;

Collider::~Collider() { detach(); }

void Collider::onEnable() { attach(); }
void Collider::onDisable() { detach(); }

void Collider::setTrigger(bool on) {
    if (on == trigger_) return;
    bool was = attached_;
    // Detached under the old value, because detach() uses trigger_ to choose which of the body's
    // lists to leave.
    detach();
    trigger_ = on;
    if (was) attach();
}

void Collider::setFriction(float f) {
    friction_ = f;
    // A record takes the value directly; a solid part of a body has no object of its own, so the
    // body is told instead.
    if (record_) record_->co->setFriction(f);
    else if (body_ && !trigger_) body_->shapeChanged();
}

void Collider::setBounciness(float b) {
    bounciness_ = b;
    if (record_) record_->co->setRestitution(b);
    else if (body_ && !trigger_) body_->shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const { return body_; }

void Collider::shapeChanged() {
    if (!attached_) return;
    if (record_) world_->updateColliderShape(*record_);
    else if (body_) body_->shapeChanged();
}

void Collider::refreshShape() {
    if (!attached_) return;
    // A changed parent or a Rigidbody switched on or off can give the collider another body, which
    // needs a full reattach.
    if (findBody() != body_) reattach();
    else shapeChanged();
}

Bounds Collider::bounds() const {
    Bounds empty{transform().position(), {}};
    if (!attached_ || !world_) return empty;
    // Pending changes are applied first, so the box reflects the latest shape.
    world_->flush();
    btVector3 lo, hi;
    if (record_) {
        if (!record_->hasShape) return empty;
        record_->co->getCollisionShape()->getAabb(record_->co->getWorldTransform(), lo, hi);
    } else if (body_ && childIndex_ >= 0) {
        RigidbodyState& s = *body_->s_;
        if (childIndex_ >= static_cast<int>(s.childShapes.size())) return empty;
        // The child's place is relative to the body, so the two transforms are combined to get a
        // world box.
        btTransform t = s.body->getWorldTransform() * s.compound->getChildTransform(childIndex_);
        s.childShapes[static_cast<size_t>(childIndex_)]->getAabb(t, lo, hi);
    } else {
        return empty;
    }
    return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
}

// Finds the nearest active Rigidbody, starting at the collider's own object; disabled ones are
// passed over in favour of those higher up.
Rigidbody* Collider::findBody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::attach() {
    if (attached_ || !isActiveAndEnabled()) return;
    world_ = &PhysicsWorld::get();
    slot_ = world_->addSlot(*this);
    attached_ = true;
    Rigidbody* rb = findBody();
    body_ = rb;
    if (trigger_) {
        // A trigger keeps its own record even under a body, and is listed as a rider rather than
        // as part of the body's shape.
        if (rb) rb->s_->riders.push_back(this);
        record_ = world_->addColliderObject(*this, rb);
    } else if (rb) {
        rb->s_->colliders.push_back(this);
        rb->shapeChanged();
    } else {
        record_ = world_->addColliderObject(*this, nullptr);
    }
}

void Collider::detach() {
    if (!attached_) return;
    attached_ = false;
    if (body_) {
        RigidbodyState& s = *body_->s_;
        if (trigger_) {
            std::erase(s.riders, this);
        } else {
            // Taken off the list before the body is told, so the body no longer counts this
            // collider.
            std::erase(s.colliders, this);
            body_->shapeChanged();
        }
        body_ = nullptr;
    }
    if (record_) {
        world_->removeRecord(record_);
        record_ = nullptr;
    }
    if (slot_) {
        world_->removeSlot(slot_);
        slot_ = nullptr;
    }
    childIndex_ = -1;
}

void Collider::reattach() {
    detach();
    attach();
}

} // namespace engine
