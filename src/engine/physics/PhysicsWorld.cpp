/*
 * Runs a Bullet dynamics world and keeps it in step with the engine's objects. BodyRecords track
 * its collision objects and ColliderSlots the attached colliders; rigidbody changes are queued as
 * dirty and rebuilt together in flush(). fixedStep() flushes, pushes Transforms into Bullet,
 * steps, writes poses back, turns manifolds into sorted collider pairs, compares them with the
 * last step's pairs and calls the hooks. Queries flush first, so they see queued bodies. Removed
 * records and slots wait in dead lists until the next step has made its comparison, because the
 * old pairs still point at them.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BoxFaces.h"
#include "engine/physics/internal/BulletMath.h"
#include "engine/physics/internal/PhysicsWorldState.h"
#include "engine/physics/internal/QueryFilter.h"
#include "engine/physics/internal/RayTest.h"
#include "engine/physics/internal/RigidbodyState.h"

namespace engine {

using namespace bullet;

// The world get() returned last. It counts only while its runtime is the current one, and the
// destructor clears it.
PhysicsWorld* PhysicsWorld::cached_ = nullptr;

namespace {

// Points closer than this count as touching: resting contacts hover around zero.
constexpr float kContactOffset = 0.01f;
// Rays of "infinite" length stop here; beyond it float precision is gone anyway.
constexpr float kMaxCastDistance = 1.0e5f;
constexpr float kLinearSlop = 0.005f;

// Replaces Bullet's default product of the two values: 0.6 against 0.2 gives 0.4 here, where the
// product would give 0.12.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// Gives null for an object without a record, such as the probe in overlapSphere() or a body whose
// record was removed, so callers check the result.
BodyRecord* recordOf(const btCollisionObject* o) { return o ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr; }

// Bumped whenever any world changes what a query could find; unique across worlds.
uint64_t gQueryEpoch = 0;

// Finds which collider a contact index means. A static collider or trigger has one collider and
// ignores the index; a body looks it up among its compound's children. An index outside that list
// falls back to the first child, and a body with no children gives null.
Collider* childCollider(const BodyRecord& r, int index) {
    if (r.collider) return r.collider;
    if (!r.body) return nullptr;
    const auto& kids = r.body->childColliders;
    if (kids.empty()) return nullptr;
    return (index >= 0 && index < static_cast<int>(kids.size())) ? kids[static_cast<size_t>(index)] : kids[0];
}

// Velocity of the point p on the body, taken from the values saved for this step: linear velocity
// plus spin crossed with the arm from the centre of mass. A spin of (0,0,2) and an arm of (3,0,0)
// add (0,6,0). A record that is not a body counts as still.
Vector3 velocityAt(const BodyRecord& r, const Vector3& p) {
    if (!r.isBody()) return {};
    return r.preLinear + Vector3::cross(r.preAngular, p - r.preCom);
}

// Both the slots and the records have to be alive, since a collider can leave its body while the
// body's record stays. Reading the flags of removed ones works because the dead lists still own
// them.
bool pairAlive(const ContactPair& p) { return p.a->alive && p.b->alive && p.ra->alive && p.rb->alive; }

// For a child of a compound Bullet puts the child's index in m_triangleIndex. A plain shape may
// come without any info, which reads as index 0.
int shapeIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : 0; }

void fillHit(RaycastHit& hit, Collider* c, const BodyRecord* r, const btVector3& point, const btVector3& normal,
             float distance) {
    hit.collider = c;
    hit.rigidbody = r->rigidbody;
    // With a rigidbody the hit names the body's object, which may be a parent of the collider's
    // own object. This holds for a trigger riding on a body as well.
    hit.gameObject = r->rigidbody ? &r->rigidbody->gameObject() : &c->gameObject();
    hit.point = fromBt(point);
    // A normal of nearly zero length is passed on as it is, because normalising it would divide by
    // almost nothing.
    hit.normal = fromBt(normal.fuzzyZero() ? normal : normal.normalized());
    hit.distance = distance;
}

// The broadphase walk of btCollisionWorld::rayTest, with our shape tests.
struct WorldRayWalk : btBroadphaseRayCallback {
    // A reference, like best below: the walk must not outlive the filter and the result of the
    // raycast() that made it.
    const QueryFilter& f;
    btVector3 from, to;
    RayResult& best;
    WorldRayWalk(const QueryFilter& filter, const btVector3& a, const btVector3& b, RayResult& r)
        : f(filter), from(a), to(b), best(r) {
        prepareRayWalk(*this, from, to);
    }
    bool process(const btBroadphaseProxy* p) override {
        const BodyRecord* r = recordOf(static_cast<const btCollisionObject*>(p->m_clientObject));
        if (f.accepts(r)) best.test(*r, f, from, to);
        return true;
    }
};

// Gathers every accepted hit along the ray. m_closestHitFraction stays at its starting value, so
// Bullet does not cut off what lies behind an earlier hit. A mesh crossed twice can therefore add
// two entries.
struct AllRays : btCollisionWorld::RayResultCallback {
    QueryFilter f;
    btVector3 from, to;
    float length;
    std::vector<RaycastHit>* out;
    AllRays(const QueryFilter& filter, const btVector3& a, const btVector3& b, float len, std::vector<RaycastHit>* o)
        : f(filter), from(a), to(b), length(len), out(o) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(recordOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const BodyRecord* rec = recordOf(r.m_collisionObject);
        Collider* c = f.resolve(rec, shapeIndex(r.m_localShapeInfo));
        if (!c) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        // The fraction runs from 0 at the start to 1 at the end of the ray: a fraction of 0.25 on
        // a ray of 8 metres gives a distance of 2.
        fillHit(hit, c, rec, from.lerp(to, r.m_hitFraction), n, r.m_hitFraction * length);
        out->push_back(hit);
        return m_closestHitFraction; // keep going
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    QueryFilter f;
    Collider* collider = nullptr;
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    explicit ClosestSweep(const QueryFilter& filter) : f(filter) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(recordOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = f.resolve(recordOf(r.m_hitCollisionObject), shapeIndex(r.m_localShapeInfo));
        // Bullet may report hits in any order, so a farther one is dropped here. Keeping the
        // smaller fraction also lets Bullet skip shapes that lie beyond it.
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        collider = c;
        point = r.m_hitPointLocal; // world space despite the name
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    QueryFilter f;
    const btCollisionObject* probe;
    std::vector<Collider*>* out;
    Overlaps(const QueryFilter& filter, const btCollisionObject* p, std::vector<Collider*>* o)
        : f(filter), probe(p), out(o) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.accepts(recordOf(static_cast<btCollisionObject*>(p->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet can report points while there is still a small gap between the shapes; a positive
        // distance is such a gap and not an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe may be either side of the reported pair, so the other object and its child
        // index are chosen by comparing with it.
        bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = f.resolve(recordOf(other), probeFirst ? i1 : i0);
        // One collider can produce several points, for instance one for each triangle touched, but
        // it is listed once.
        if (c && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};

// Every component of the object, disabled ones too, while the object stays active. Components
// added by a hook wait for the next event.
template <class Fn>
void callHooks(GameObject& obj, Fn&& fn) {
    const auto& comps = obj.components();
    // The count is fixed before the first hook, which leaves out components added meanwhile. The
    // loop also checks the current size, because a hook may remove components and shorten the
    // list.
    size_t n = comps.size();
    for (size_t i = 0; i < n && i < comps.size(); ++i) {
        // Asked again before each component, so a hook that deactivates the object stops the rest
        // from being called.
        if (!obj.activeInHierarchy()) return;
        fn(*comps[i]);
    }
}

} // namespace

// ---------------------------------------------------------------- life

PhysicsWorld::PhysicsWorld() : runtime_(Runtime::current()), s_(std::make_unique<PhysicsWorldState>()) {
    if (runtime_ && runtime_->getSystem<PhysicsWorld>())
        Log::warning("A second PhysicsWorld was added; components use the first");
    // These two callbacks are Bullet globals, so they apply to every Bullet world in the process.
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
    PhysicsWorldState& s = *s_;
    // One row of 32 bits per layer, where a set bit means the two layers collide. All bits set
    // lets every pair collide at the start.
    std::fill(std::begin(s.collide), std::end(s.collide), 0xFFFFFFFFu);
    // The filter points at the matrix itself, so later changes to it need no second hand-over.
    s.filter.collide = s.collide;
    // The order matters: the dispatcher keeps a pointer to the configuration, and the world keeps
    // pointers to all four objects made before it. They have to exist first and outlive it.
    s.config = std::make_unique<btDefaultCollisionConfiguration>();
    s.dispatcher = std::make_unique<btCollisionDispatcher>(s.config.get());
    s.broadphase = std::make_unique<btDbvtBroadphase>();
    s.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    s.world = std::make_unique<btDiscreteDynamicsWorld>(s.dispatcher.get(), s.broadphase.get(), s.solver.get(),
                                                        s.config.get());
    s.world->setGravity(toBt(s.gravity));
    s.world->getPairCache()->setOverlapFilterCallback(&s.filter);
    // Sleeping and static objects keep their bounds until we move them.
    s.world->setForceUpdateAllAabbs(false);
    // Boxes and hulls clip faces (with triangles too) instead of adding one GJK point a step.
    s.world->getDispatchInfo().m_enableSatConvex = true;
    // Resting contacts keep a few millimetres of overlap. Pushed out to exactly zero they
    // flicker: a compound drops a child's contact as soon as its exact bounds stop touching.
    s.world->getSolverInfo().m_linearSlop = kLinearSlop;
}

PhysicsWorld::~PhysicsWorld() {
    if (cached_ == this) cached_ = nullptr;
    PhysicsWorldState& s = *s_;
    // Normally empty: the runtime removes every object first. Leave nothing pointing here.
    for (auto& r : s.records) {
        // Taken out while the Bullet world still exists, because the objects hold broadphase
        // proxies that belong to it.
        if (r->inWorld) s.world->removeCollisionObject(r->co);
        r->inWorld = false;
        if (r->body) {
            // The rigidbody's state is not owned by the world and may outlive it, so its links
            // back are cut. Clearing queued matches the dirty list, which goes away with the
            // world.
            r->body->record = nullptr;
            r->body->world = nullptr;
            r->body->queued = false;
        }
    }
    for (auto& slot : s.slots) {
        Collider& c = *slot->collider;
        // An attached collider is put back to its unattached state, so that it holds no pointer to
        // a record or slot that is about to be freed.
        c.attached_ = false;
        c.world_ = nullptr;
        c.body_ = nullptr;
        c.record_ = nullptr;
        c.slot_ = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::get() {
    Runtime& rt = Runtime::get();
    // The cached world is used again only for the same runtime; after a switch the lookup below
    // runs and replaces it.
    if (cached_ && cached_->runtime_ == &rt) return *cached_;
    PhysicsWorld* w = rt.getSystem<PhysicsWorld>();
    if (!w) w = &rt.addSystem<PhysicsWorld>();
    cached_ = w;
    return *w;
}

// ---------------------------------------------------------------- settings

Vector3 PhysicsWorld::gravity() const { return s_->gravity; }

// Gravity set during one scene does not carry over into the next. Going through setGravity() also
// updates and wakes the bodies that remain.
void PhysicsWorld::sceneUnloading() { setGravity(defaultGravity()); }

void PhysicsWorld::setGravity(const Vector3& g) {
    s_->gravity = g;
    s_->world->setGravity(toBt(g));
    // Bullet only updates awake bodies; sleeping ones would wake with the old value.
    for (auto& r : s_->records) {
        // Records that are not dynamic are skipped before r->body is read, since static colliders
        // and triggers have none. Bodies with their own gravity switched off are left alone.
        if (r->kind != BodyKind::Dynamic || !r->body->gravity) continue;
        r->body->body->setGravity(toBt(g));
        r->body->body->activate(true);
    }
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    // Layers index the rows and are shift counts on a 32-bit value, so anything outside 0 to 31 is
    // turned away before either use.
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    uint32_t* c = s_->collide;
    bool before = (c[a] >> b) & 1u;
    // A set bit means "collides", the opposite of ignore, so equality with !ignore means that
    // nothing would change. Returning here saves re-adding every object on the two layers.
    if (before == !ignore) return;
    if (ignore) {
        // Both halves are kept equal, so the order of the layers does not matter. Ignoring 2 and 5
        // clears bit 5 in row 2 and bit 2 in row 5.
        c[a] &= ~(1u << b);
        c[b] &= ~(1u << a);
    } else {
        c[a] |= 1u << b;
        c[b] |= 1u << a;
    }
    // Existing pairs were admitted under the old matrix.
    for (size_t i = 0; i < s_->records.size(); ++i) {
        BodyRecord& r = *s_->records[i];
        // Leaving and rejoining drops the object's pairs, and the broadphase then asks the filter
        // about each overlap again.
        if (r.layer == a || r.layer == b) readdRecord(r);
    }
}

bool PhysicsWorld::layerCollisionIgnored(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !((s_->collide[a] >> b) & 1u);
}

int PhysicsWorld::collisionObjectCount() const { return s_->world->getNumCollisionObjects(); }
uint64_t PhysicsWorld::stepCount() const { return s_->steps; }

// ---------------------------------------------------------------- records

ColliderSlot* PhysicsWorld::addSlot(Collider& c) {
    auto slot = std::make_unique<ColliderSlot>();
    // Ids are handed out in rising order and decide which collider is side a of a pair. The index
    // is only the slot's present place in the list and changes as others are removed.
    slot->id = s_->nextSlotId++;
    slot->collider = &c;
    slot->index = s_->slots.size();
    ColliderSlot* p = slot.get();
    s_->slots.push_back(std::move(slot));
    return p;
}

void PhysicsWorld::removeSlot(ColliderSlot* slot) {
    auto& v = s_->slots;
    // Last step's pairs may still point at this slot. It is marked dead and moved to deadSlots
    // instead of being freed, so that they can see it is gone.
    slot->alive = false;
    size_t i = slot->index;
    std::unique_ptr<ColliderSlot> dead = std::move(v[i]);
    // The last slot fills the hole, which avoids shifting the rest: with 5 slots, removing index 1
    // moves slot 4 there and sets its index to 1. If the removed slot is the last one there is
    // nothing to move.
    if (i + 1 != v.size()) {
        v[i] = std::move(v.back());
        v[i]->index = i;
    }
    v.pop_back();
    s_->deadSlots.push_back(std::move(dead));
}

BodyRecord* PhysicsWorld::addColliderObject(Collider& c, Rigidbody* rider) {
    auto rec = std::make_unique<BodyRecord>();
    BodyRecord& r = *rec;
    r.id = s_->nextRecordId++;
    r.kind = c.isTrigger() ? BodyKind::Trigger : BodyKind::Static;
    r.collider = &c;
    // The body a trigger rides on. It lets hits and trigger hooks reach the rigidbody's object,
    // though the record stays a trigger with its own collision object.
    r.rigidbody = rider;
    r.object = &c.gameObject();
    r.layer = r.object->layer();
    r.ownedObject = std::make_unique<btCollisionObject>();
    r.co = r.ownedObject.get();
    // The record lives on the heap behind a unique_ptr, so this address stays good when the
    // records list grows or is reordered.
    r.co->setUserPointer(&r);
    if (r.kind == BodyKind::Trigger) r.co->setCollisionFlags(r.co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Read before the push, so the size is the place the record is about to take.
    // updateColliderShape() below then gives the object its shape and adds it to Bullet's world.
    r.index = s_->records.size();
    s_->records.push_back(std::move(rec));
    updateColliderShape(r);
    return &r;
}

namespace {

// Boxes get Bullet's clipping faces from the first triangle mesh or hull in the world on:
// before that nothing reads them.
void prepareFaces(PhysicsWorldState& s, btCollisionShape& shape) {
    if (!s.boxFaces && BoxFaces::wantedBy(shape)) {
        // Set once and not cleared here. The loop catches up with shapes made earlier, and from
        // then on each new shape gets its faces on the last line.
        s.boxFaces = true;
        for (auto& r : s.records)
            if (btCollisionShape* held = r->co ? r->co->getCollisionShape() : nullptr) BoxFaces::give(*held);
    }
    if (s.boxFaces) BoxFaces::give(shape);
}

} // namespace

void PhysicsWorld::updateColliderShape(BodyRecord& r) {
    PhysicsWorldState& s = *s_;
    s.queryEpoch = ++gQueryEpoch;
    // The object leaves the world before its shape is swapped, because its proxy and pairs were
    // made from the old one.
    if (r.inWorld) {
        s.world->removeCollisionObject(r.co);
        r.inWorld = false;
    }
    Collider& c = *r.collider;
    Transform& t = c.transform();
    Vector3 scale = t.lossyScale();
    // A mirrored axis still needs a positive size, so the shape gets absolute values. The offset
    // further down keeps the sign: a scale of -2 on x with a local centre at x = 1 gives a size
    // factor of 2 and an offset of -2.
    scale = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    std::unique_ptr<btCollisionShape> shape = c.makeShape(scale, false);
    if (shape) prepareFaces(s, *shape);
    r.hasShape = shape != nullptr;
    // Bullet needs a shape on every object it holds, so a collider without one gets an empty
    // shape. hasShape stays false to tell the two cases apart.
    if (!shape) shape = std::make_unique<btEmptyShape>();
    r.co->setCollisionShape(shape.get());
    r.ownedShape = std::move(shape); // the old one goes now that nothing uses it
    r.co->setFriction(c.friction());
    r.co->setRestitution(c.bounciness());
    r.offset = Vector3::scale(t.lossyScale(), c.localCenter());
    r.lastPos = t.position();
    r.lastRot = t.rotation();
    // Clears the stamp of an earlier comparison, since the pose was read here directly and not
    // through pushTransforms().
    r.poseStamp = 0;
    btTransform x = makeTransform(r.lastPos + r.lastRot * r.offset, r.lastRot);
    r.co->setWorldTransform(x);
    r.co->setInterpolationWorldTransform(x);
    // Bullet's own groups are left wide open, so the choice of pairs falls to the filter set in
    // the constructor.
    s.world->addCollisionObject(r.co, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    // Static colliders rest like Bullet's static bodies; triggers stay awake to see sleeping bodies.
    if (r.kind == BodyKind::Static) r.co->forceActivationState(ISLAND_SLEEPING);
    r.inWorld = true;
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    RigidbodyState& bs = *rb.s_;
    // A second call while the body is already in the world does nothing, so a body has one record
    // at most.
    if (bs.record) return;
    auto rec = std::make_unique<BodyRecord>();
    BodyRecord& r = *rec;
    r.id = s_->nextRecordId++;
    r.kind = bs.kinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    r.rigidbody = &rb;
    r.body = &bs;
    r.object = &rb.gameObject();
    r.layer = r.object->layer();
    r.co = bs.body.get();
    r.co->setUserPointer(&r);
    r.index = s_->records.size();
    s_->records.push_back(std::move(rec));
    bs.record = &r;
    bs.world = this;
    markDirty(bs); // joins Bullet's world with its shape at the next flush
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    RigidbodyState& bs = *rb.s_;
    // Done even when there is no record: the dirty list holds plain pointers, and one left behind
    // would be read at the next flush.
    forgetDirty(bs);
    if (!bs.record) return;
    BodyRecord* r = bs.record;
    bs.record = nullptr;
    // A pending move target is dropped with the body, so it cannot pull the object to an old place
    // when it joins again.
    bs.hasMovePos = bs.hasMoveRot = false;
    removeRecord(r);
}

void PhysicsWorld::removeRecord(BodyRecord* r) {
    PhysicsWorldState& s = *s_;
    s.queryEpoch = ++gQueryEpoch;
    if (r->inWorld) s.world->removeCollisionObject(r->co);
    r->inWorld = false;
    r->alive = false;
    // A body's Bullet object belongs to the rigidbody and can outlive the record. With the pointer
    // cleared, recordOf() gives null for it.
    r->co->setUserPointer(nullptr);
    size_t i = r->index;
    std::unique_ptr<BodyRecord> dead = std::move(s.records[i]);
    if (i + 1 != s.records.size()) {
        s.records[i] = std::move(s.records.back());
        s.records[i]->index = i;
    }
    s.records.pop_back();
    // Ownership moves to the dead list, because the pairs of the last step may still refer to this
    // record. fixedStep() frees it once they have been compared.
    s.deadRecords.push_back(std::move(dead));
}

void PhysicsWorld::markDirty(RigidbodyState& bs) {
    // The flag keeps each body in the list once, so ten changes before a flush cost one rebuild.
    if (bs.queued) return;
    bs.queued = true;
    s_->dirty.push_back(&bs);
}

void PhysicsWorld::forgetDirty(RigidbodyState& bs) {
    if (!bs.queued) return;
    bs.queued = false;
    std::erase(s_->dirty, &bs);
}

void PhysicsWorld::flush() {
    auto& d = s_->dirty;
    // Every query and step comes through here, so the usual case with nothing queued has to be
    // cheap. It also leaves queryEpoch alone, which keeps gathered areas valid.
    if (d.empty()) return;
    s_->queryEpoch = ++gQueryEpoch;
    // Loops by index and reads the size each time, so a body queued during a rebuild is handled in
    // the same flush. Its flag is cleared before the rebuild, since otherwise such a request would
    // be refused as already queued.
    for (size_t i = 0; i < d.size(); ++i) {
        RigidbodyState* bs = d[i];
        bs->queued = false;
        if (bs->record) rebuildBody(*bs);
    }
    d.clear();
}

void PhysicsWorld::rebuildBody(RigidbodyState& bs) {
    PhysicsWorldState& s = *s_;
    BodyRecord& r = *bs.record;
    btRigidBody& body = *bs.body;
    if (r.inWorld) {
        s.world->removeRigidBody(&body);
        r.inWorld = false;
    }
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(bs.compound->getNumChildShapes() - 1);
    // The child shapes are freed after the compound has let go of them, because it holds plain
    // pointers to them.
    bs.childShapes.clear();
    bs.childColliders.clear();

    Transform& t = bs.owner->transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    Quaternion qi = q.inverse();
    Vector3 com = bs.centerOfMass();
    bool centred = true;
    for (Collider* c : bs.colliders) {
        c->childIndex_ = -1;
        Transform& ct = c->transform();
        Vector3 sc = ct.lossyScale();
        std::unique_ptr<btCollisionShape> shape = c->makeShape({std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)}, true);
        if (!shape) continue;
        prepareFaces(*s_, *shape);
        // The child's centre in the body's frame, measured from the centre of mass. With an
        // unrotated body at (10,0,0), a child centre at (12,1,0) and a centre of mass at
        // (0.5,0,0), lp is (1.5,1,0).
        Vector3 lp = qi * (ct.transformPoint(c->localCenter()) - p) - com;
        Quaternion lq = (qi * ct.rotation()).normalized();
        // Holds while the children sit within 0.1 mm of the centre of mass and are not turned. The
        // absolute value of w is compared because q and -q are the same rotation.
        centred = centred && lp.sqrMagnitude() < 1e-8f && std::fabs(std::fabs(lq.w) - 1.0f) < 1e-6f;
        bs.compound->addChildShape(makeTransform(lp, lq), shape.get());
        // Colliders that gave no shape are skipped and keep -1, so this may differ from the place
        // in bs.colliders. It matches the compound's child order, which is what contact indices
        // refer to.
        c->childIndex_ = static_cast<int>(bs.childColliders.size());
        bs.childColliders.push_back(c);
        bs.childShapes.push_back(std::move(shape));
    }
    bool has = !bs.childColliders.empty();
    r.hasShape = has;
    body.setCollisionShape(has ? static_cast<btCollisionShape*>(bs.compound.get()) : bs.empty.get());

    int flags = body.getCollisionFlags();
    if (bs.kinematic) {
        r.kind = BodyKind::Kinematic;
        // Zero mass gives a zero inverse mass, so contacts cannot push a kinematic body. Its
        // velocities are cleared because a body that was dynamic until now may still carry some.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        r.kind = BodyKind::Dynamic;
        btVector3 inertia(0, 0, 0);
        // Without a shape there is nothing to work the inertia out from, and zero would stop the
        // body from turning at all. A mass of 2 gives 0.2 on each axis.
        if (!has) inertia = btVector3(1, 1, 1) * (0.1f * bs.mass);
        else if (bs.childShapes.size() == 1 && centred) bs.childShapes[0]->calculateLocalInertia(bs.mass, inertia);
        else bs.compound->calculateLocalInertia(bs.mass, inertia);
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(bs.mass, inertia);
        body.forceActivationState(bs.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    }
    body.updateInertiaTensor();
    if (has) {
        body.setFriction(bs.childColliders[0]->friction());
        body.setRestitution(bs.childColliders[0]->bounciness());
    }
    // Bullet places a body by its centre of mass and the Transform by the object's origin. With p
    // at (0,1,0), no rotation and a centre of mass at (0,0.5,0), the body goes to (0,1.5,0).
    // fixedStep() subtracts the same offset when it writes back.
    btTransform x = makeTransform(p + q * com, q);
    body.setWorldTransform(x);
    body.setInterpolationWorldTransform(x);
    r.lastPos = p;
    r.lastRot = q;
    r.poseStamp = 0;
    // Makes the next step write this body's pose back even if the body falls asleep during that
    // step.
    r.wasActive = true;
    s.world->addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    r.inWorld = true;
    // Comes after the add, because adding a dynamic body makes Bullet give it the world's gravity,
    // which the rigidbody's own settings may not want.
    bs.owner->applyMotionSettings();
}

void PhysicsWorld::readdRecord(BodyRecord& r) {
    // An object outside the world needs nothing, since the filter is asked when it joins.
    if (!r.inWorld) return;
    PhysicsWorldState& s = *s_;
    s.queryEpoch = ++gQueryEpoch;
    if (r.isBody()) {
        s.world->removeRigidBody(r.body->body.get());
        s.world->addRigidBody(r.body->body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        r.body->owner->applyMotionSettings();
    } else {
        s.world->removeCollisionObject(r.co);
        s.world->addCollisionObject(r.co, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        // Repeats the resting state that updateColliderShape() gives to static colliders, so both
        // ways into the world end alike.
        if (r.kind == BodyKind::Static) r.co->forceActivationState(ISLAND_SLEEPING);
    }
}

// ---------------------------------------------------------------- stepping

void PhysicsWorld::syncTransforms() {
    // Changed on every call, even when nothing moved, because pushTransforms() does not report
    // whether it moved anything.
    s_->queryEpoch = ++gQueryEpoch;
    // Rebuilt bodies take their pose from the Transform and join the world here. pushTransforms()
    // skips records that are not in it.
    flush();
    pushTransforms();
}

void PhysicsWorld::pushTransforms() {
    PhysicsWorldState& s = *s_;
    for (size_t i = 0; i < s.records.size(); ++i) {
        BodyRecord& r = *s.records[i];
        if (!r.inWorld) continue;
        GameObject& o = *r.object;
        // A layer change is noticed here and not when it is set. Re-adding the object has its
        // pairs judged under the new layer.
        if (o.layer() != r.layer) {
            r.layer = o.layer();
            readdRecord(r);
        }
        Transform& t = o.transform();
        if (r.kind == BodyKind::Kinematic) {
            RigidbodyState& bs = *r.body;
            // A requested move wins over the Transform, and position and rotation are chosen
            // separately: a body with only a target position keeps the rotation of its Transform.
            Vector3 p = bs.hasMovePos ? bs.movePos : t.position();
            Quaternion q = bs.hasMoveRot ? bs.moveRot : t.rotation();
            if (p == r.lastPos && q == r.lastRot) continue;
            r.lastPos = p;
            r.lastRot = q;
            // Only the pose: Bullet derives the kinematic velocity from the previous one.
            bs.body->setWorldTransform(makeTransform(p + q * bs.centerOfMass(), q));
            // Its bounds too, or queries before the step look where it was.
            s.world->updateSingleAabb(r.co);
            continue;
        }
        // Nothing up its parent chain was set since its pose was last compared: the same pose.
        const uint64_t stamp = t.poseStamp();
        if (stamp == r.poseStamp) continue;
        r.poseStamp = stamp;
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        // The stamp can change while the pose ends up the same, for instance when a value is set
        // to what it already was. Such a body is not teleported or woken.
        if (p == r.lastPos && q == r.lastRot) continue;
        r.lastPos = p;
        r.lastRot = q;
        if (r.kind == BodyKind::Dynamic) {
            // Someone set the Transform: teleport, keeping the velocity.
            btTransform x = makeTransform(p + q * r.body->centerOfMass(), q);
            r.co->setWorldTransform(x);
            r.co->setInterpolationWorldTransform(x);
            r.co->activate(true);
        } else {
            btTransform x = makeTransform(p + q * r.offset, q);
            r.co->setWorldTransform(x);
            r.co->setInterpolationWorldTransform(x);
        }
        // The world was told not to refresh the bounds of resting objects, so a moved one has to
        // be updated by hand or the broadphase would keep it at its old place.
        s.world->updateSingleAabb(r.co);
    }
}

void PhysicsWorld::fixedStep(float dt) {
    PhysicsWorldState& s = *s_;
    // Queued bodies join first, so that the push, the saved velocities and the step itself all
    // cover them.
    flush();
    pushTransforms();
    for (auto& up : s.records) {
        BodyRecord& r = *up;
        if (r.kind != BodyKind::Dynamic) continue;
        const btRigidBody& b = *r.body->body;
        // Saved before the solver runs, because afterwards a bounce has already changed the
        // velocities. Collision::relativeVelocity() is built from these values.
        r.preLinear = fromBt(b.getLinearVelocity());
        r.preAngular = fromBt(b.getAngularVelocity());
        r.preCom = fromBt(b.getCenterOfMassPosition());
    }

    s.world->stepSimulation(dt, 0); // exactly one step of dt
    ++s.steps;
    s.queryEpoch = ++gQueryEpoch;

    for (auto& up : s.records) {
        BodyRecord& r = *up;
        if (r.kind == BodyKind::Dynamic) {
            const btRigidBody& b = *r.body->body;
            bool active = b.isActive();
            // The step a body falls asleep still moved it.
            if (active || r.wasActive) {
                Transform& t = r.object->transform();
                const btTransform& x = b.getWorldTransform();
                Quaternion q = fromBt(x.getRotation());
                t.setPositionAndRotation(fromBt(x.getOrigin()) - q * r.body->centerOfMass(), q);
                // Read back from the Transform and not from Bullet, because going through parent
                // transforms can round the numbers. Otherwise the next push could take that
                // difference for a move made by game code and teleport the body.
                r.lastPos = t.position();
                r.lastRot = t.rotation();
                r.poseStamp = 0;
            }
            r.wasActive = active;
        } else if (r.kind == BodyKind::Kinematic) {
            RigidbodyState& bs = *r.body;
            // A kinematic velocity exists only after the step, since Bullet works it out from the
            // old and new pose while stepping. That is why it is read here and not with the
            // dynamic ones above.
            r.preLinear = fromBt(bs.body->getLinearVelocity());
            r.preAngular = fromBt(bs.body->getAngularVelocity());
            r.preCom = fromBt(bs.body->getCenterOfMassPosition());
            // The Transform catches up with the target that the push gave to Bullet. Clearing the
            // flags makes each request last for one step.
            if (bs.hasMovePos || bs.hasMoveRot) {
                Transform& t = r.object->transform();
                t.setPositionAndRotation(r.lastPos, r.lastRot);
                r.lastPos = t.position();
                r.lastRot = t.rotation();
                r.poseStamp = 0;
                bs.hasMovePos = bs.hasMoveRot = false;
            }
        }
    }

    readContacts();
    // Pairs of the last step have been compared: what died before now can go.
    s.deadRecords.clear();
    // Slots and records that hooks remove from here on enter the emptied lists and stay there
    // until the next step has made its comparison.
    s.deadSlots.clear();
    dispatchEvents();
    // Comes after the hooks, because events refer to both lists by index. The current pairs then
    // become what the next step compares with.
    s.prev.swap(s.cur);
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::readContacts() {
    PhysicsWorldState& s = *s_;
    s.raw.clear();
    uint32_t seq = 0;
    const int manifolds = s.dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = s.dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        BodyRecord* r0 = recordOf(m->getBody0());
        BodyRecord* r1 = recordOf(m->getBody1());
        if (!r0 || !r1 || !r0->alive || !r1->alive) continue;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Points with a gap below the contact offset count as touching: a gap of 0.004 is kept
            // and one of 0.02 is dropped.
            if (pt.getDistance() >= kContactOffset) continue;
            Collider* c0 = childCollider(*r0, pt.m_index0);
            Collider* c1 = childCollider(*r1, pt.m_index1);
            ColliderSlot* s0 = c0 ? c0->slot_ : nullptr;
            ColliderSlot* s1 = c1 ? c1->slot_ : nullptr;
            if (!s0 || !s1) continue;
            // The lower id becomes side a whichever way Bullet ordered the bodies, so a pair has
            // the same key in each step. Ids 7 and 3 give a = 3 and b = 7, with 3 in the upper
            // half of the key and 7 in the lower.
            bool swap = s0->id > s1->id;
            ContactPair::Raw raw;
            raw.seq = seq++;
            raw.a = swap ? s1 : s0;
            raw.b = swap ? s0 : s1;
            raw.ra = swap ? r1 : r0;
            raw.rb = swap ? r0 : r1;
            raw.key = (static_cast<uint64_t>(raw.a->id) << 32) | raw.b->id;
            Vector3 nB = fromBt(pt.m_normalWorldOnB); // from body1 toward body0
            raw.point.onA = fromBt(swap ? pt.m_positionWorldOnB : pt.m_positionWorldOnA);
            raw.point.onB = fromBt(swap ? pt.m_positionWorldOnA : pt.m_positionWorldOnB);
            // Bullet's normal points toward body 0. When body 0 becomes side b it is turned round,
            // so that it points toward a in either case.
            raw.point.normalTowardA = swap ? -nB : nB;
            raw.point.separation = pt.getDistance();
            raw.point.impulse = pt.getAppliedImpulse();
            s.raw.push_back(raw);
        }
    }
    std::sort(s.raw.begin(), s.raw.end(), [](const ContactPair::Raw& x, const ContactPair::Raw& y) {
        // std::sort may reorder equal keys, so the running number breaks ties and keeps the points
        // of a pair in the order they were read.
        return x.key != y.key ? x.key < y.key : x.seq < y.seq;
    });
    s.cur.clear();
    s.points.clear();
    // Each run of equal keys becomes one pair with a range in the shared point list. Keys 5, 5, 8
    // give one pair with first 0 and count 2 and another with first 2 and count 1. Two bodies
    // touching through several manifolds or children are thus split or merged by collider.
    for (size_t i = 0; i < s.raw.size();) {
        const ContactPair::Raw& first = s.raw[i];
        ContactPair p;
        p.key = first.key;
        p.a = first.a;
        p.b = first.b;
        p.ra = first.ra;
        p.rb = first.rb;
        p.first = static_cast<uint32_t>(s.points.size());
        // One trigger side is enough to make the whole pair a trigger pair, which gets trigger
        // hooks and no collision hooks.
        p.trigger = first.ra->kind == BodyKind::Trigger || first.rb->kind == BodyKind::Trigger;
        for (; i < s.raw.size() && s.raw[i].key == p.key; ++i) s.points.push_back(s.raw[i].point);
        p.count = static_cast<uint32_t>(s.points.size()) - p.first;
        s.cur.push_back(p);
    }

    // Both lists are sorted by key: one walk finds what began, stayed and ended.
    using T = PhysicsWorldState::EventType;
    s.events.clear();
    size_t i = 0, j = 0;
    // With previous keys 3, 5, 9 and current keys 5, 7 the walk gives Exit for 3, Stay for 5,
    // Enter for 7 and Exit for 9. When one list runs out, the rest of the other is taken as it
    // stands.
    while (i < s.prev.size() || j < s.cur.size()) {
        if (j == s.cur.size() || (i < s.prev.size() && s.prev[i].key < s.cur[j].key)) {
            // A pair that lost a side since the last step makes no Exit event. The flag and index
            // tell dispatchEvents() to look the pair up in the previous list.
            if (pairAlive(s.prev[i])) s.events.push_back({T::Exit, true, static_cast<uint32_t>(i)});
            ++i;
        } else if (i == s.prev.size() || s.cur[j].key < s.prev[i].key) {
            s.events.push_back({T::Enter, false, static_cast<uint32_t>(j)});
            ++j;
        } else {
            s.events.push_back({T::Stay, false, static_cast<uint32_t>(j)});
            ++i;
            ++j;
        }
    }
}

void PhysicsWorld::dispatchEvents() {
    using T = PhysicsWorldState::EventType;
    PhysicsWorldState& s = *s_;
    if (s.events.empty()) return;

    auto triggerSide = [&](T type, ColliderSlot& self, BodyRecord& selfRec, Collider& other) {
        GameObject* o1 = &self.collider->gameObject();
        // The rigidbody's object hears about it too, so a script on the body learns of triggers on
        // its children. If both are the same object it is called once.
        GameObject* o2 = selfRec.rigidbody ? &selfRec.rigidbody->gameObject() : nullptr;
        for (GameObject* o : {o1, o2 != o1 ? o2 : nullptr}) {
            if (!o) continue;
            callHooks(*o, [&](Component& c) {
                if (type == T::Enter) c.onTriggerEnter(other);
                else if (type == T::Stay) c.onTriggerStay(other);
                else c.onTriggerExit(other);
            });
        }
    };

    auto collisionSide = [&](T type, const ContactPair& p, bool selfIsA) {
        ColliderSlot& self = selfIsA ? *p.a : *p.b;
        ColliderSlot& other = selfIsA ? *p.b : *p.a;
        BodyRecord& selfRec = selfIsA ? *p.ra : *p.rb;
        BodyRecord& otherRec = selfIsA ? *p.rb : *p.ra;
        Collision c;
        c.gameObject_ = otherRec.object;
        c.collider_ = other.collider;
        c.rigidbody_ = otherRec.isBody() ? otherRec.rigidbody : nullptr;
        // One buffer serves all sides, and contacts_ points into it. The next call overwrites it,
        // which is why a Collision holds good only during its hook.
        s.sidePoints.clear();
        if (type != T::Exit) {
            // Stored normals point toward a. For side b the sign turns them, so each receiver sees
            // the normal pointing toward itself, and the summed impulse follows it.
            float sign = selfIsA ? 1.0f : -1.0f;
            size_t deepest = 0;
            for (uint32_t k = 0; k < p.count; ++k) {
                const ContactPair::Point& pt = s.points[p.first + k];
                ContactPoint cp;
                cp.point = (pt.onA + pt.onB) * 0.5f;
                cp.normal = pt.normalTowardA * sign;
                cp.separation = pt.separation;
                cp.thisCollider = self.collider;
                cp.otherCollider = other.collider;
                c.impulse_ += cp.normal * pt.impulse;
                // The smallest separation is the deepest point: -0.02 wins over -0.01. Each turn
                // of the loop adds one point, so k is also its index in sidePoints.
                if (!s.sidePoints.empty() && cp.separation < s.sidePoints[deepest].separation) deepest = k;
                s.sidePoints.push_back(cp);
            }
            const Vector3& at = s.sidePoints[deepest].point;
            // Other minus self: if this body falls at (0,-5,0) onto a static floor, the result is
            // (0,5,0), pointing from the floor toward the body.
            c.relativeVelocity_ = velocityAt(otherRec, at) - velocityAt(selfRec, at);
            c.contacts_ = std::span<const ContactPoint>(s.sidePoints.data(), s.sidePoints.size());
        } else {
            // An ended contact has no points left to measure at, so the saved velocities of the
            // two centres of mass are used, with zero for a side that is not a body.
            c.relativeVelocity_ = (otherRec.isBody() ? otherRec.preLinear : Vector3{}) -
                                  (selfRec.isBody() ? selfRec.preLinear : Vector3{});
        }
        GameObject* o1 = &self.collider->gameObject();
        GameObject* o2 = selfRec.object != o1 ? selfRec.object : nullptr;
        for (GameObject* o : {o1, o2}) {
            if (!o) continue;
            callHooks(*o, [&](Component& k) {
                if (type == T::Enter) k.onCollisionEnter(c);
                else if (type == T::Stay) k.onCollisionStay(c);
                else k.onCollisionExit(c);
            });
        }
    };

    // Ends first, so a hook counting what touches it never sees more than is there.
    for (T pass : {T::Exit, T::Enter, T::Stay}) {
        // The list is walked once for each event type, which keeps key order within a type. Hooks
        // may remove colliders meanwhile, but the list itself is not changed until the next step.
        for (size_t e = 0; e < s.events.size(); ++e) {
            const PhysicsWorldState::Event& ev = s.events[e];
            if (ev.type != pass) continue;
            const ContactPair& p = ev.fromPrev ? s.prev[ev.index] : s.cur[ev.index];
            if (!pairAlive(p)) continue; // a hook took one side out of the world
            if (p.trigger) {
                triggerSide(pass, *p.a, *p.ra, *p.b->collider);
                triggerSide(pass, *p.b, *p.rb, *p.a->collider);
            } else {
                collisionSide(pass, p, true);
                collisionSide(pass, p, false);
            }
        }
    }
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                           LayerMask mask, QueryTriggers triggers, const Rigidbody* ignoreBody) {
    btVector3 from, to;
    float len = 0;
    // Input that gives no segment is refused before the flush and leaves hit as it was, just as a
    // miss does.
    if (!raySegment(origin, direction, maxDistance, from, to, len)) return false;
    // A body added or changed since the last step is still queued. Without this the ray would miss
    // it or meet its old shape.
    flush();
    QueryFilter f{mask, triggers == QueryTriggers::Ignore, ignoreBody};
    RayResult best;
    WorldRayWalk walk(f, from, to, best);
    s_->broadphase->rayTest(from, to, walk);
    if (!best.record) return false;
    best.fill(hit, from, to, len);
    return true;
}

int PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                             std::vector<RaycastHit>& out, LayerMask mask, QueryTriggers triggers) {
    // Cleared before the checks, so a refused query also leaves an empty list and not the results
    // of an earlier call.
    out.clear();
    Vector3 d = direction.normalized();
    float len = std::min(maxDistance, kMaxCastDistance);
    // Turns away a zero direction and a zero or negative length. Written as a negated comparison
    // it also catches NaN, for which len > 0 is false.
    if (d.sqrMagnitude() == 0 || !(len > 0)) return 0;
    flush();
    btVector3 from = toBt(origin), to = toBt(origin + d * len);
    AllRays cb({mask, triggers == QueryTriggers::Ignore, nullptr}, from, to, len, &out);
    s_->world->rayTest(from, to, cb);
    // Bullet reports hits in the order it visits the objects, so the nearest-first order is made
    // here.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

bool PhysicsWorld::sphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                              RaycastHit& hit, LayerMask mask, QueryTriggers triggers, const Rigidbody* ignoreBody) {
    Vector3 d = direction.normalized();
    // An infinite distance becomes kMaxCastDistance, so that the end point below has finite
    // coordinates.
    float len = std::min(maxDistance, kMaxCastDistance);
    if (d.sqrMagnitude() == 0 || !(len > 0) || !(radius > 0)) return false;
    flush();
    btSphereShape sphere(radius);
    btTransform from = makeTransform(origin, {}), to = makeTransform(origin + d * len, {});
    ClosestSweep cb({mask, triggers == QueryTriggers::Ignore, ignoreBody});
    s_->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
    if (!cb.collider) return false;
    // The fraction applies to the path of the sphere's centre: 0.5 on a sweep of 10 metres gives a
    // distance of 5, though the touching point itself may lie farther along.
    fillHit(hit, cb.collider, recordOf(cb.object), cb.point, cb.normal, cb.m_closestHitFraction * len);
    return true;
}

int PhysicsWorld::overlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out, LayerMask mask,
                                QueryTriggers triggers) {
    out.clear();
    if (!(radius > 0)) return 0;
    flush();
    btSphereShape sphere(radius);
    // A temporary object that is handed to the test but not added to the world, so it forms no
    // lasting pairs and shows up in no other query.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(makeTransform(center, {}));
    Overlaps cb({mask, triggers == QueryTriggers::Ignore, nullptr}, &probe, &out);
    s_->world->contactTest(&probe, cb);
    return static_cast<int>(out.size());
}

} // namespace engine
