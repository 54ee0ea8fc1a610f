/*
 * Connects a component to one Bullet rigid body held in a shared state object, which the physics
 * world also uses. Enabling adds the body to the world and moves the colliders below it over to
 * it; disabling or destroying releases them again. Changes to mass, kinematic mode or centre of
 * mass are stored and queued for the world's next flush, while drag, gravity, freeze and sleep
 * settings go to Bullet at once. Forces therefore flush a pending change before they act. Pose
 * getters read Bullet while the body is in its world and the Transform otherwise.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/BodyRecord.h"
#include "engine/physics/internal/BulletMath.h"
#include "engine/physics/internal/PhysicsWorldState.h"
#include "engine/physics/internal/RigidbodyState.h"

namespace engine {

using namespace bullet;

// The body exists from construction on, so velocities and settings can be used before it joins a
// world. Bullet does not own shapes, so the state keeps both the empty and the compound one alive.
Rigidbody::Rigidbody() : s_(std::make_unique<RigidbodyState>()) {
    s_->owner = this;
    s_->empty = std::make_unique<btEmptyShape>();
    s_->compound = std::make_unique<btCompoundShape>(true, 4);
    btRigidBody::btRigidBodyConstructionInfo info(s_->mass, nullptr, s_->empty.get(), btVector3(0.1f, 0.1f, 0.1f));
    s_->body = std::make_unique<btRigidBody>(info);
    s_->body->setSleepingThresholds(0.1f, 0.1f);
}

Rigidbody::~Rigidbody() {
    if (s_->world) {
        if (s_->record) s_->world->removeBody(*this);
        s_->world->forgetDirty(*s_);
    }
    // Only reached with members left when onDisable never ran; they must not point here.
    std::vector<Collider*> members = s_->colliders;
    // The lists are copied first, so the loop stays valid even if detaching edits them.
    members.insert(members.end(), s_->riders.begin(), s_->riders.end());
    for (Collider* c : members) c->detach();
}

void Rigidbody::onEnable() {
    PhysicsWorld& w = PhysicsWorld::get();
    w.addBody(*this);
    // Colliders that joined as static (or another body) before this body came now belong here.
    std::vector<Collider*> found;
    // Walks the object and its descendants, stopping at a child with its own active, enabled body,
    // whose colliders stay with that body. A child whose body is disabled is walked through.
    // Colliders are gathered before the first reattach, so the walk is finished when attachments
    // change.
    auto collect = [&](auto& self, GameObject& obj) -> void {
        for (size_t i = 0; i < obj.components().size(); ++i)
            if (auto* c = dynamic_cast<Collider*>(obj.components()[i].get()); c && c->attached_) found.push_back(c);
        for (Transform* child : obj.transform().children()) {
            Rigidbody* rb = child->gameObject().getComponent<Rigidbody>();
            if (rb && rb != this && rb->isActiveAndEnabled()) continue;
            self(self, child->gameObject());
        }
    };
    collect(collect, gameObject());
    for (Collider* c : found) c->reattach();
}

void Rigidbody::onDisable() {
    // Without a record the body is not registered, so there is nothing to undo.
    if (!s_->record) return;
    s_->world->removeBody(*this);
    std::vector<Collider*> members = s_->colliders;
    members.insert(members.end(), s_->riders.begin(), s_->riders.end());
    for (Collider* c : members) c->detach();
    // When the object itself went inactive its colliders go too; otherwise they stay, without this body.
    if (gameObject().activeInHierarchy())
        for (Collider* c : members) c->attach();
}

// Queues the state for the world to rebuild instead of doing it here. A body without a record
// queues nothing; its new values just stay in the state.
void Rigidbody::shapeChanged() {
    if (s_->record && s_->world) s_->world->markDirty(*s_);
}

void Rigidbody::refreshShape() { shapeChanged(); }

void Rigidbody::applyMotionSettings() {
    RigidbodyState& s = *s_;
    btRigidBody& b = *s.body;
    // Bullet scales velocity by (1 - damping)^dt, so 1 - exp(-d) gives a decay of exp(-d * dt)
    // whatever the step length. Drag 1 becomes about 0.632, which keeps about 98% of the speed
    // over 0.02 s. Negative drag counts as 0.
    auto damping = [](float d) { return std::clamp(1.0f - std::exp(-std::max(d, 0.0f)), 0.0f, 1.0f); };
    b.setDamping(damping(s.drag), damping(s.angularDrag));
    b.setAngularFactor(btVector3(s.freeze[0] ? 0.0f : 1.0f, s.freeze[1] ? 0.0f : 1.0f, s.freeze[2] ? 0.0f : 1.0f));
    int flags = b.getFlags();
    // The gyroscopic term ignores the angular factor and would leak rotation into a frozen axis.
    if (s.freeze[0] || s.freeze[1] || s.freeze[2]) flags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    else flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    // The flag keeps Bullet from overwriting this body's own gravity when the body is added or the
    // world's gravity changes.
    if (s.gravity) flags &= ~BT_DISABLE_WORLD_GRAVITY;
    else flags |= BT_DISABLE_WORLD_GRAVITY;
    b.setFlags(flags);
    if (!s.kinematic) {
        Vector3 g = s.gravity ? (s.world ? s.world->gravity() : Vector3{0, -9.81f, 0}) : Vector3{};
        b.setGravity(toBt(g));
        if (s.record && s.record->inWorld) {
            // The state must be forced: Bullet's plain setter refuses to leave
            // DISABLE_DEACTIVATION, so a body could never be allowed to sleep again.
            b.forceActivationState(s.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
            b.activate(true);
        }
    }
}

float Rigidbody::mass() const { return s_->mass; }
void Rigidbody::setMass(float kg) {
    // Bullet treats zero mass as static, so zero or negative input becomes 1e-6.
    s_->mass = std::max(kg, 1e-6f);
    shapeChanged();
}
bool Rigidbody::isKinematic() const { return s_->kinematic; }
void Rigidbody::setKinematic(bool on) {
    if (on == s_->kinematic) return;
    s_->kinematic = on;
    shapeChanged();
}
bool Rigidbody::useGravity() const { return s_->gravity; }
void Rigidbody::setUseGravity(bool on) {
    s_->gravity = on;
    applyMotionSettings();
}
float Rigidbody::drag() const { return s_->drag; }
void Rigidbody::setDrag(float d) {
    s_->drag = d;
    applyMotionSettings();
}
float Rigidbody::angularDrag() const { return s_->angularDrag; }
void Rigidbody::setAngularDrag(float d) {
    s_->angularDrag = d;
    applyMotionSettings();
}
bool Rigidbody::freezeRotationX() const { return s_->freeze[0]; }
bool Rigidbody::freezeRotationY() const { return s_->freeze[1]; }
bool Rigidbody::freezeRotationZ() const { return s_->freeze[2]; }
void Rigidbody::setFreezeRotation(bool x, bool y, bool z) {
    s_->freeze[0] = x;
    s_->freeze[1] = y;
    s_->freeze[2] = z;
    // The angular factor only scales torques and impulses, so existing spin about a newly frozen
    // axis has to be removed here. The axes are world axes: freezing x turns (1, 2, 3) into (0, 2,
    // 3).
    btVector3 w = s_->body->getAngularVelocity();
    s_->body->setAngularVelocity(btVector3(x ? 0.0f : w.x(), y ? 0.0f : w.y(), z ? 0.0f : w.z()));
    applyMotionSettings();
}
bool Rigidbody::canSleep() const { return s_->canSleep; }
void Rigidbody::setCanSleep(bool on) {
    s_->canSleep = on;
    applyMotionSettings();
}

Vector3 Rigidbody::centerOfMass() const { return s_->centerOfMass(); }
void Rigidbody::setCenterOfMass(const Vector3& local) {
    // The flag tells an explicit centre of (0, 0, 0) from one that was never set.
    s_->comSet = true;
    s_->com = local;
    shapeChanged();
}
void Rigidbody::resetCenterOfMass() {
    s_->comSet = false;
    s_->com = {};
    shapeChanged();
}
Vector3 Rigidbody::worldCenterOfMass() const {
    if (s_->record && s_->record->inWorld) return fromBt(s_->body->getCenterOfMassPosition());
    return transform().position() + transform().rotation() * s_->centerOfMass();
}

Vector3 Rigidbody::velocity() const { return fromBt(s_->body->getLinearVelocity()); }
void Rigidbody::setVelocity(const Vector3& v) {
    if (s_->kinematic) return;
    s_->body->setLinearVelocity(toBt(v));
    // Setting zero velocity does not wake a sleeping body.
    if (v.sqrMagnitude() > 0) s_->body->activate(true);
}
Vector3 Rigidbody::angularVelocity() const { return fromBt(s_->body->getAngularVelocity()); }
void Rigidbody::setAngularVelocity(const Vector3& w) {
    if (s_->kinematic) return;
    btVector3 f = s_->body->getAngularFactor();
    // The factor is 0 on frozen axes, so no spin can be set about them.
    s_->body->setAngularVelocity(toBt(w) * f);
    if (w.sqrMagnitude() > 0) s_->body->activate(true);
}
// Adds the spin's share, angular velocity cross offset, to the linear velocity. Spin (0, 1, 0) at
// offset (1, 0, 0) adds (0, 0, -1).
Vector3 Rigidbody::pointVelocity(const Vector3& worldPoint) const {
    return fromBt(s_->body->getVelocityInLocalPoint(toBt(worldPoint - worldCenterOfMass())));
}

// Forces build up until the step; impulses change velocity immediately. The two mass-independent
// modes multiply by mass to cancel Bullet's division: at mass 2, a VelocityChange of 3 is an
// impulse of 6 and adds 3. Kinematic or unregistered bodies ignore the call.
void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
    if (s_->kinematic || !s_->record) return;
    if (s_->queued) s_->world->flush(); // the mass must be current
    btRigidBody& b = *s_->body;
    btVector3 f = toBt(force);
    switch (mode) {
    case ForceMode::Force: b.applyCentralForce(f); break;
    case ForceMode::Acceleration: b.applyCentralForce(f * s_->mass); break;
    case ForceMode::Impulse: b.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b.applyCentralImpulse(f * s_->mass); break;
    }
    b.activate(true);
}

void Rigidbody::addRelativeForce(const Vector3& localForce, ForceMode mode) {
    addForce(rotation() * localForce, mode);
}

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    if (s_->kinematic || !s_->record) return;
    if (s_->queued) s_->world->flush();
    btRigidBody& b = *s_->body;
    btVector3 f = toBt(force);
    // Measured after the flush, in world axes; a force whose line passes through the centre of
    // mass causes no spin.
    btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: b.applyForce(f, rel); break;
    case ForceMode::Acceleration: b.applyForce(f * s_->mass, rel); break;
    case ForceMode::Impulse: b.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(f * s_->mass, rel); break;
    }
    b.activate(true);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) {
    if (s_->kinematic || !s_->record) return;
    if (s_->queued) s_->world->flush();
    btRigidBody& b = *s_->body;
    btVector3 t = toBt(torque);
    // Turns a wanted angular acceleration or velocity change into the torque that yields it, since
    // Bullet multiplies by inverse inertia. With inertia 2 about x, a wanted 3 needs 6. The
    // inertia is diagonal only in body axes, hence the rotation there and back. An axis with zero
    // inverse inertia gets 0, which avoids dividing by zero.
    auto inertiaTimes = [&](const btVector3& v) {
        const btVector3& inv = b.getInvInertiaDiagLocal();
        btMatrix3x3 basis = b.getWorldTransform().getBasis();
        btVector3 local = v * basis; // into body axes
        btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                         inv.z() > 0 ? local.z() / inv.z() : 0);
        return basis * scaled;
    };
    switch (mode) {
    case ForceMode::Force: b.applyTorque(t); break;
    case ForceMode::Acceleration: b.applyTorque(inertiaTimes(t)); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b.applyTorqueImpulse(inertiaTimes(t)); break;
    }
    b.activate(true);
}

void Rigidbody::addRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    addTorque(rotation() * localTorque, mode);
}

Vector3 Rigidbody::position() const {
    if (!s_->record || !s_->record->inWorld) return transform().position();
    const btTransform& t = s_->body->getWorldTransform();
    // Bullet's origin is the centre of mass, so the rotated local centre is subtracted. With no
    // rotation, origin (5, 3, 0) and centre (0, 1, 0) give (5, 2, 0).
    return fromBt(t.getOrigin()) - fromBt(t.getRotation()) * s_->centerOfMass();
}

Quaternion Rigidbody::rotation() const {
    if (!s_->record || !s_->record->inWorld) return transform().rotation();
    return fromBt(s_->body->getWorldTransform().getRotation());
}

// A kinematic body only records the target, and a later call replaces it; otherwise the Transform
// is moved at once.
void Rigidbody::movePosition(const Vector3& p) {
    if (s_->kinematic) {
        s_->hasMovePos = true;
        s_->movePos = p;
    } else {
        transform().setPosition(p);
    }
}

void Rigidbody::moveRotation(const Quaternion& q) {
    if (s_->kinematic) {
        s_->hasMoveRot = true;
        s_->moveRot = q.normalized();
    } else {
        transform().setRotation(q);
    }
}

bool Rigidbody::isSleeping() const {
    return s_->record && s_->record->inWorld && s_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    // Bullet ignores a sleep request under DISABLE_DEACTIVATION, so returning here avoids stopping
    // a body that would stay awake.
    if (s_->kinematic || !s_->canSleep) return;
    s_->body->setLinearVelocity(btVector3(0, 0, 0));
    s_->body->setAngularVelocity(btVector3(0, 0, 0));
    s_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() { s_->body->activate(true); }

} // namespace engine
