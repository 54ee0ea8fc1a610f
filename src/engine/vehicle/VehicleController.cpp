/*
 * Drives a car on Bullet's raycast vehicle. fixedUpdate turns the inputs into steering, engine
 * force and brake per wheel, which the Bullet vehicle holds until the physics step calls
 * updateAction; that casts the wheel rays, pushes the chassis and writes the readings back to the
 * wheels. update then poses the wheel models from the same Bullet wheel data. VehicleState is
 * shared by all three, and its wheel list has the same order as Bullet's wheels, so one index
 * serves both. awake must find the Rigidbody before wheels can be built or the action added.
 */
#include "engine/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/BulletAccess.h"
#include "engine/physics/internal/BulletMath.h"
#include "engine/vehicle/WheelCollider.h"
#include "engine/vehicle/internal/MeshDent.h"
#include "engine/vehicle/internal/VehicleState.h"

namespace engine {

using bullet::fromBt;
using bullet::toBt;
using vehicle::VehicleState;
using vehicle::WheelSlot;

namespace {

constexpr float kKmh = 3.6f;

// Slower than this (m/s) a car counts as stopped: brakes hold it instead of reversing it.
constexpr float kStopped = 0.5f;

// Falls back to 9.81 with no world or zero gravity, so the wheel loads that scale rolling drag
// never drop to nothing.
float gravityOf(const VehicleState& s) {
    float g = s.world ? s.world->gravity().magnitude() : 9.81f;
    return g > 0 ? g : 9.81f;
}

// Brake for one wheel as Bullet takes it: the largest rolling impulse per step.
float brakeImpulse(float newtons, float dt) { return std::max(newtons, 0.0f) * dt; }

} // namespace

// ---------------------------------------------------------------- state

namespace vehicle {

// The cached dynamics pointer is used only while the runtime still holds the very PhysicsWorld
// that awake stored; a removed or replaced world fails this test.
bool VehicleState::worldAlive() const { return runtime && world && runtime->getSystem<PhysicsWorld>() == world; }

// May be called repeatedly: the flag stops a second add, and a call before awake has finished does
// nothing, which is why awake calls it again.
void VehicleState::addAction() {
    if (actionInWorld || !ready || !worldAlive()) return;
    dynamics->addAction(&action);
    actionInWorld = true;
}

// The flag is cleared even when the world is gone, as there is then nothing left to take the
// action out of.
void VehicleState::removeAction() {
    if (!actionInWorld) return;
    actionInWorld = false;
    if (worldAlive()) dynamics->removeAction(&action);
}

// Called by Bullet inside each physics step. A chassis with zero inverse mass is passed over,
// which also keeps the division for mass below from dividing by zero.
void VehicleAction::updateAction(btCollisionWorld*, btScalar dt) {
    VehicleState& s = s_;
    Rigidbody* rb = s.body.get();
    if (!rb) return;
    btRigidBody& b = *s.chassis;
    if (!b.isInWorld() || b.getInvMass() == 0) return;
    VehicleController& vc = s.owner;
    // Copied every step, so changing the raycast mode or the object's layer during play reaches
    // the next wheel rays.
    s.raycaster->nearbyOnly = vc.fastWheelRaycast;
    s.raycaster->layer = rb->gameObject().layer();

    // What the car moved with this step. After the wheels push, a resting car holds g * dt
    // upward, which the next step's gravity takes back: not speed.
    vc.speed = b.getLinearVelocity().length() * kKmh;

    // A sleeping body is not integrated: impulses on it would pile up until it wakes.
    if (s.vehicle && b.isActive()) {
        btRaycastVehicle& v = *s.vehicle;
        const float mass = 1.0f / b.getInvMass();
        const Vector3 com = rb->centerOfMass();
        // Bullet measures wheel mounts from the centre of mass, ours are from the object's origin.
        // When the centre moves, the connection points must follow or the wheels would shift on
        // the body: a mount at y -0.3 with the centre at y -0.5 connects at y 0.2.
        const bool comMoved = !(com == s.builtCom);
        s.builtCom = com;
        for (int i = 0; i < v.getNumWheels(); ++i) {
            btWheelInfo& w = v.getWheelInfo(i);
            if (comMoved) w.m_chassisConnectionPointCS = toBt(s.wheels[static_cast<size_t>(i)].mount - com);
            // Bullet's default cap (6000 N) is below what a heavy car's wheel carries.
            w.m_maxSuspensionForce = mass * 50.0f;
        }

        if (s.raycaster->nearbyOnly) {
            // Everything a wheel ray can reach this step: the hard points and the ray ends.
            const btTransform& x = b.getWorldTransform();
            // Starts inside out, so the first wheel's points replace both corners.
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (int i = 0; i < v.getNumWheels(); ++i) {
                const btWheelInfo& w = v.getWheelInfo(i);
                btVector3 a = x * w.m_chassisConnectionPointCS;
                // The ray reaches the suspension's rest length plus the radius below the hard
                // point: 0.3 m and 0.35 m give a 0.65 m ray.
                btVector3 e =
                    a + x.getBasis() * w.m_wheelDirectionCS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
                lo.setMin(a);
                lo.setMin(e);
                hi.setMax(a);
                hi.setMax(e);
            }
            const btVector3 margin(0.1f, 0.1f, 0.1f);
            // Must come before updateVehicle, whose wheel rays then look only among what was
            // gathered here.
            s.raycaster->gather(lo - margin, hi + margin);
        }
        v.updateVehicle(dt);

        // Anti-roll bars: the more compressed side of an axle is lifted, the other pressed.
        if (vc.antiRoll > 0) {
            // Runs after updateVehicle because it reads the contacts and suspension lengths that
            // call has just found.
            const btVector3 up = b.getWorldTransform().getBasis().getColumn(1);
            for (size_t i = 0; i < s.wheels.size(); ++i) {
                int j = s.wheels[i].axleMate;
                // Mates point at each other, so a pair is handled from its lower index only;
                // otherwise the bar would push twice. A wheel without a mate is passed over.
                if (j <= static_cast<int>(i)) continue;
                const btWheelInfo& wi = v.getWheelInfo(static_cast<int>(i));
                const btWheelInfo& wj = v.getWheelInfo(j);
                if (!wi.m_raycastInfo.m_isInContact || !wj.m_raycastInfo.m_isInContact) continue;
                float ci = wi.getSuspensionRestLength() - wi.m_raycastInfo.m_suspensionLength;
                float cj = wj.getSuspensionRestLength() - wj.m_raycastInfo.m_suspensionLength;
                // Equal and opposite impulses roll the body without lifting it. With antiRoll 5,
                // 1200 kg, compressions of 0.10 and 0.04 m and a 0.02 s step, each is 5 * 1200 *
                // 0.06 * 0.02 = 7.2 N s, up at wheel i and down at wheel j.
                btVector3 impulse = up * (vc.antiRoll * mass * (ci - cj) * dt);
                const btVector3 c = b.getCenterOfMassPosition();
                b.applyImpulse(impulse, wi.m_raycastInfo.m_hardPointWS - c);
                b.applyImpulse(-impulse, wj.m_raycastInfo.m_hardPointWS - c);
            }
        }

        for (size_t i = 0; i < s.wheels.size(); ++i) {
            btWheelInfo& w = v.getWheelInfo(static_cast<int>(i));
            w.m_rotation = std::fmod(w.m_rotation, 2.0f * Mathf::PI); // Bullet lets it grow without end
            // Kept in the slot as well as on the WheelCollider, so isGrounded still answers for a
            // wheel whose component is gone.
            s.wheels[i].grounded = w.m_raycastInfo.m_isInContact;
            WheelCollider* wc = s.wheels[i].wheel.get();
            if (!wc) continue;
            wc->isGrounded = w.m_raycastInfo.m_isInContact;
            // Radians turned this step become turns per minute: 0.4 rad in 0.02 s is 20 rad/s,
            // about 191 rpm.
            wc->rpm = dt > 0 ? w.m_deltaRotation / dt * 60.0f / (2.0f * Mathf::PI) : 0.0f;
            wc->steerAngle = w.m_steering * Mathf::Rad2Deg;
            // Bullet's skid info is 1 at full grip and falls as the tyre slides, so it is
            // inverted: 0.3 reads as a skid of 0.7.
            wc->skid = wc->isGrounded ? Mathf::clamp01(1.0f - w.m_skidInfo) : 0.0f;
            // An airborne wheel keeps its last contact point and normal, so readers must check
            // isGrounded first.
            if (wc->isGrounded) {
                wc->contactPoint = fromBt(w.m_raycastInfo.m_contactPointWS);
                wc->contactNormal = fromBt(w.m_raycastInfo.m_contactNormalWS);
            }
        }
    }
}

} // namespace vehicle

// ---------------------------------------------------------------- life

VehicleController::VehicleController() : s_(std::make_unique<VehicleState>(*this)) {}

// The action leaves the world before the state it refers to is freed, and the Bullet vehicle goes
// before the raycaster and chassis it points to.
VehicleController::~VehicleController() {
    s_->removeAction();
    s_->vehicle.reset();
}

Rigidbody* VehicleController::rigidbody() const { return s_->body.get(); }

int VehicleController::wheelCount() const { return s_->vehicle ? s_->vehicle->getNumWheels() : 0; }

// Gathers the physics pointers once. Without a Rigidbody nothing is stored, so start can simply
// call it again.
void VehicleController::awake() {
    VehicleState& s = *s_;
    if (s.ready) return;
    Rigidbody* rb = getComponent<Rigidbody>();
    if (!rb) return; // start tries again and reports it
    s.runtime = Runtime::current();
    s.world = &PhysicsWorld::get();
    s.dynamics = &bullet::BulletAccess::dynamicsWorld(*s.world);
    s.body = rb;
    s.chassis = &bullet::BulletAccess::body(*rb);
    s.raycaster = std::make_unique<vehicle::WheelRaycaster>(*s.world, *s.dynamics, *s.chassis);
    // Set before the two calls below, since rebuildWheels and addAction both return at once while
    // it is false.
    s.ready = true;
    rebuildWheels();
    // An object that is still inactive is left for onEnable to add.
    if (gameObject().activeInHierarchy()) s.addAction();
}

void VehicleController::start() {
    if (s_->ready) return;
    awake();
    if (!s_->ready)
        Log::error("VehicleController on '" + gameObject().name() + "' needs a Rigidbody on the same object");
}

void VehicleController::onEnable() { s_->addAction(); }

// Two cases: with the whole object inactive the action leaves the world; with only this component
// disabled the action stays and the wheels keep working, without drive.
void VehicleController::onDisable() {
    VehicleState& s = *s_;
    if (!gameObject().activeInHierarchy()) {
        s.removeAction();
        return;
    }
    // Disabled on an active object (a wreck): the wheels still carry it while it coasts.
    boosting = false;
    changingGear = false;
    s.shiftTimer = 0;
    if (!s.vehicle || !s.body) return;
    const float dt = Time::fixedDeltaTime();
    // The wheel count cannot be zero here, since a Bullet vehicle is built only when there is at
    // least one wheel.
    const float weight = s.body->mass() * gravityOf(s) / static_cast<float>(s.wheels.size());
    for (int i = 0; i < s.vehicle->getNumWheels(); ++i) {
        s.vehicle->applyEngineForce(0, i);
        // At least 5% of the wheel's load brakes it, so a wreck rolls to a halt even with
        // rollingDrag at 0. For 1200 kg on four wheels the load is 2943 N, giving 147 N, or 2.9 N
        // s in a 0.02 s step.
        s.vehicle->setBrake(brakeImpulse(std::max(rollingDrag, 0.05f) * weight, dt), i);
    }
}

void VehicleController::onDestroy() { s_->removeAction(); }

// ---------------------------------------------------------------- wheels

void VehicleController::rebuildWheels() {
    VehicleState& s = *s_;
    if (!s.ready) return;
    // Dropped first, so any early return below leaves no vehicle and no slots; the other methods
    // test for that.
    s.vehicle.reset();
    s.wheels.clear();
    Rigidbody* rb = s.body.get();
    if (!rb) return;

    // The order front left, front right, rear left, rear right is relied on below: kNames matches
    // it, the first two count as front, and the axle pairs are 0 with 1 and 2 with 3.
    Ref<WheelCollider>* fields[4] = {&FrontLeftWheelCollider, &FrontRightWheelCollider, &RearLeftWheelCollider,
                                     &RearRightWheelCollider};
    static constexpr const char* kNames[4] = {"FrontLeftWheel", "FrontRightWheel", "RearLeftWheel", "RearRightWheel"};
    Transform& root = transform();
    const Quaternion rootInv = root.rotation().inverse();
    // A wheel's place in the body's axes but in world metres, since only rotation is undone and
    // not scale.
    auto mountOf = [&](WheelCollider& w) { return rootInv * (w.transform().position() - root.position()); };

    std::vector<WheelCollider*> all = gameObject().getComponentsInChildren<WheelCollider>();
    // Names fill only the empty fields, so a wheel assigned by hand wins; among children of the
    // same name the first found is taken.
    for (int i = 0; i < 4; ++i)
        if (fields[i]->empty())
            for (WheelCollider* w : all)
                if (w->gameObject().name() == kNames[i]) {
                    *fields[i] = w;
                    break;
                }
    // Guessing by position happens only when neither assignment nor name gave a single wheel; one
    // known wheel is enough to turn it off.
    bool anySet = false;
    for (auto* f : fields) anySet = anySet || !f->empty();
    std::vector<WheelCollider*> extra;
    if (!anySet && !all.empty()) {
        // By position: the two furthest forward are the front pair, left before right.
        std::vector<WheelCollider*> byZ = all;
        // Stable, so wheels equally far forward keep their child order and each rebuild picks the
        // same pairs.
        std::stable_sort(byZ.begin(), byZ.end(),
                         [&](WheelCollider* a, WheelCollider* b) { return mountOf(*a).z > mountOf(*b).z; });
        auto leftFirst = [&](WheelCollider* a, WheelCollider* b) {
            if (mountOf(*a).x > mountOf(*b).x) std::swap(a, b);
            return std::pair{a, b};
        };
        if (byZ.size() >= 2) {
            auto [l, r] = leftFirst(byZ[0], byZ[1]);
            *fields[0] = l;
            *fields[1] = r;
        } else {
            *fields[0] = byZ[0];
        }
        // With six wheels, 0 and 1 are the front pair, 4 and 5 the rear pair, and 2 and 3 become
        // extras. With three, the last one goes alone into the rear left field.
        if (byZ.size() >= 4) {
            auto [l, r] = leftFirst(byZ[byZ.size() - 2], byZ[byZ.size() - 1]);
            *fields[2] = l;
            *fields[3] = r;
            extra.assign(byZ.begin() + 2, byZ.end() - 2);
        } else if (byZ.size() == 3) {
            *fields[2] = byZ[2];
        }
    }

    // Runs parallel to s.wheels, so a position found here is also the slot's index and Bullet's
    // wheel index.
    std::vector<WheelCollider*> order;
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = fields[i]->get();
        // A wheel placed in two fields gets one slot only; two would carry the car twice at the
        // same spot.
        if (w && std::find(order.begin(), order.end(), w) == order.end()) {
            order.push_back(w);
            WheelSlot slot;
            slot.wheel = w;
            slot.front = i < 2;
            s.wheels.push_back(slot);
        }
    }
    for (WheelCollider* w : extra) {
        WheelSlot slot;
        slot.wheel = w;
        s.wheels.push_back(slot);
        order.push_back(w);
    }
    if (s.wheels.empty()) return; // a sliding box: readings and hooks still work

    // Maps a field to its slot index, or -1 when the field is empty; the two differ as soon as an
    // earlier field is empty or a duplicate.
    auto index = [&](int field) -> int {
        WheelCollider* w = fields[field]->get();
        auto it = std::find(order.begin(), order.end(), w);
        return w && it != order.end() ? static_cast<int>(it - order.begin()) : -1;
    };
    for (auto [a, b] : {std::pair{0, 1}, std::pair{2, 3}}) {
        int ia = index(a), ib = index(b);
        if (ia >= 0 && ib >= 0 && ia != ib) {
            s.wheels[static_cast<size_t>(ia)].axleMate = ib;
            s.wheels[static_cast<size_t>(ib)].axleMate = ia;
        }
    }
    // Each flag is decided for the whole car: if one wheel sets it, the flags rule for all; if
    // none does, the layout decides. Marking only the front wheels as power gives front drive,
    // while steering, left unmarked, still falls to the front pair.
    bool anySteer = false, anyPower = false, anyHand = false;
    for (auto& slot : s.wheels) {
        anySteer = anySteer || slot.wheel->steer;
        anyPower = anyPower || slot.wheel->power;
        anyHand = anyHand || slot.wheel->handbrake;
    }
    for (size_t i = 0; i < s.wheels.size(); ++i) {
        WheelSlot& slot = s.wheels[i];
        bool rear = static_cast<int>(i) == index(2) || static_cast<int>(i) == index(3);
        slot.steer = anySteer ? slot.wheel->steer : slot.front;
        slot.power = anyPower ? slot.wheel->power : rear;
        slot.handbrake = anyHand ? slot.wheel->handbrake : rear;
    }

    // Must be the same centre the mounts below are measured from, because updateAction compares
    // against it to decide whether to move them.
    s.builtCom = rb->centerOfMass();
    btRaycastVehicle::btVehicleTuning tuning;
    s.vehicle = std::make_unique<btRaycastVehicle>(tuning, s.chassis, s.raycaster.get());
    // Tells Bullet which axes are right, up and forward: X, Y and Z.
    s.vehicle->setCoordinateSystem(0, 1, 2);
    for (WheelSlot& slot : s.wheels) {
        WheelCollider& w = *slot.wheel;
        slot.mount = mountOf(w);
        // Length and radius are kept at 1 cm or more, so a wheel set to zero still has a ray to
        // cast.
        const float rest = std::max(w.suspensionDistance, 0.01f);
        // Bullet takes forward as up x axle: with +Z forward the axle points to -X.
        btWheelInfo& info = s.vehicle->addWheel(toBt(slot.mount - s.builtCom), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                rest, std::max(w.radius, 0.01f), tuning, slot.front);
        info.m_suspensionStiffness = w.suspensionStiffness;
        info.m_wheelsDampingCompression = w.dampingCompression;
        info.m_wheelsDampingRelaxation = w.dampingRelaxation;
        info.m_frictionSlip = w.frictionSlip;
        info.m_rollInfluence = w.rollInfluence;
        // Bullet wants the travel in centimetres, so a 0.2 m suspension gives 20.
        info.m_maxSuspensionTravelCm = rest * 100.0f;
        info.m_maxSuspensionForce = rb->mass() * 50.0f;
        GameObject* model = w.wheelModel.get();
        // The model's rotation relative to the body, reapplied last in update, so a model authored
        // at an angle keeps it while steering and rolling.
        slot.modelRest = model ? (rootInv * model->transform().rotation()).normalized() : Quaternion::identity();
    }
    // Puts each suspension at its rest length, so update has a sensible wheel height before the
    // first physics step.
    s.vehicle->resetSuspension();
}

// ---------------------------------------------------------------- driving

float VehicleController::forwardSpeed() const {
    Rigidbody* rb = s_->body.get();
    if (!rb) return 0;
    return Vector3::dot(rb->velocity(), rb->rotation() * Vector3::forward());
}

bool VehicleController::isGrounded() const {
    for (const WheelSlot& slot : s_->wheels)
        if (slot.grounded) return true;
    return false;
}

float VehicleController::engineSoundPitch() const {
    return Mathf::lerp(minEngineSoundPitch, maxEngineSoundPitch, s_->gearFraction);
}

// Reads the inputs and sets the forces for the coming physics step; the order matters, as gears
// decide the drive force, and boost and wake-up come before the wheels are commanded.
void VehicleController::fixedUpdate() {
    VehicleState& s = *s_;
    Rigidbody* rb = s.body.get();
    if (!s.ready || !rb) return;
    const float dt = Time::fixedDeltaTime();
    const Vector3 vel = rb->velocity();
    const Quaternion rot = rb->rotation();
    const Vector3 fwd = rot * Vector3::forward();
    const float vf = Vector3::dot(vel, fwd); // m/s, negative backing up

    // A car left on its side or roof sets itself back on its wheels, as arcade cars do.
    if (autoUpright && canControl) {
        // Tipped means the roof leans more than about 72 degrees from upright while the car is
        // nearly still. The timer restarts as soon as either stops being true, so a car still
        // rolling over is left alone.
        const bool tipped = (rot * Vector3::up()).y < 0.3f && vel.magnitude() < 1.5f;
        uprightTimer_ = tipped ? uprightTimer_ + dt : 0.0f;
        if (uprightTimer_ >= uprightDelay) {
            uprightTimer_ = 0;
            Vector3 flat = Vector3::projectOnPlane(fwd, Vector3::up());
            // With the nose pointing straight up or down its level part vanishes; the roof
            // direction is then level and gives a usable heading.
            if (flat.sqrMagnitude() < 1e-4f) flat = Vector3::projectOnPlane(rot * Vector3::up(), Vector3::up());
            // Raised a metre so that the turned car does not start with its wheels in the ground,
            // then stopped so that it drops straight down.
            rb->movePosition(rb->position() + Vector3{0, 1.0f, 0});
            rb->moveRotation(Quaternion::lookRotation(flat.normalized(), Vector3::up()));
            rb->setVelocity({});
            rb->setAngularVelocity({});
            return;
        }
    }

    // Without control every input reads as zero, so the car coasts, drags and is finally held by
    // its brakes.
    const bool control = canControl;
    const float gas = control ? Mathf::clamp01(gasInput) : 0.0f;
    const float brakeIn = control ? Mathf::clamp01(brakeInput) : 0.0f;
    const float steer = control ? Mathf::clamp(steerInput, -1.0f, 1.0f) : 0.0f;
    const float hand = control ? Mathf::clamp01(handbrakeInput) : 0.0f;
    const bool reverse = direction < 0;
    // In reverse the pedals swap roles: the brake input drives backwards and the gas input stops
    // the car.
    const float throttle = reverse ? brakeIn : gas; // what drives the car
    const float braking = reverse ? gas : brakeIn;  // what stops it

    // Automatic gears over evenly split speed bands; no drive while a shift lasts.
    const int gears = std::max(gearCount, 1);
    const float band = std::max(maxSpeed, 1.0f) / static_cast<float>(gears);
    const float vKmh = std::fabs(vf) * kKmh;
    if (s.shiftTimer > 0) {
        s.shiftTimer -= dt;
        // Repeated subtraction may leave a tiny remainder; without this tolerance a 0.1 s shift at
        // 0.02 s steps could last six steps instead of five.
        if (s.shiftTimer <= 0.01f * dt) { // the window is a whole number of steps
            s.shiftTimer = 0;
            changingGear = false;
        }
    }
    // With maxSpeed 200 and five gears a band is 40 km/h: 100 km/h gives gear index 2, half way
    // through its band, so gearFraction is 0.5. Shifting down from it waits until below 76, not
    // 80.
    int target = reverse ? 0 : std::clamp(static_cast<int>(vKmh / band), 0, gears - 1);
    // gearCount may have been lowered since the last step.
    if (currentGear >= gears) currentGear = gears - 1;
    // A little below a band's floor before shifting down, so a gear does not flicker.
    if (target > currentGear || (target < currentGear && vKmh < currentGear * band - 0.1f * band)) {
        currentGear = target;
        if (gearShiftTime > 0 && !reverse) {
            s.shiftTimer = gearShiftTime;
            changingGear = true;
        }
    }
    if (reverse)
        s.gearFraction = Mathf::clamp01(vKmh / std::max(maxReverseSpeed, 1.0f));
    else
        s.gearFraction = Mathf::clamp01((vKmh - currentGear * band) / band);

    // Drive force, fading to nothing at the top speed of the direction.
    float drive = 0;
    if (throttle > 0 && !changingGear) {
        if (reverse) {
            // Only speed in the driven direction counts, so a car still rolling forward gets full
            // reverse force.
            float back = std::max(-vf, 0.0f) * kKmh / std::max(maxReverseSpeed, 1.0f);
            drive = -maxEngineForce * throttle * Mathf::clamp01(1.0f - back * back);
        } else {
            float ahead = std::max(vf, 0.0f) * kKmh / std::max(maxSpeed, 1.0f);
            float gearForce = gears > 1 ? Mathf::lerp(1.0f, topGearForce, currentGear / float(gears - 1)) : 1.0f;
            // Squaring keeps most of the pull until late: at half of maxSpeed 75% of the force is
            // left, at maxSpeed none. The gear part slides from 1 in the first gear to
            // topGearForce in the last.
            drive = maxEngineForce * gearForce * throttle * Mathf::clamp01(1.0f - ahead * ahead);
        }
    }

    // Boost: forward only, with the throttle down and enough in reserve.
    bool fired = false;
    if (useNoS) {
        fired = control && !reverse && boostInput > 1.5f && throttle >= 0.8f && NoS > 5.0f;
        if (fired) {
            // The reserve refills only in steps that do not fire, and never beyond maxNoS.
            NoS = std::max(NoS - NoSConsumption * dt, 0.0f);
            rb->addForce(fwd * NoSForce);
        } else if (NoS < maxNoS) {
            NoS = std::min(NoS + NoSRegeneration * dt, maxNoS);
        }
    }
    boosting = fired;
    // updateAction skips a sleeping body, so without this a parked car would ignore its pedals.
    if (fired || throttle > 0.01f || braking > 0.01f || std::fabs(steer) > 0.01f || hand > 0.01f) rb->wakeUp();

    if (s.vehicle) {
        btRaycastVehicle& v = *s.vehicle;
        const int n = v.getNumWheels();
        int powered = 0;
        for (auto& slot : s.wheels) powered += slot.power;
        const float weight = rb->mass() * gravityOf(s) / static_cast<float>(n);

        // Less lock at speed: with 35 degrees at rest and 10 at maxSpeed, half of maxSpeed steers
        // up to 22.5. This uses the speed updateAction stored in the last step.
        const float steerDeg =
            steer * Mathf::lerp(maxSteerAngle, highSpeedSteerAngle, speed / std::max(maxSpeed, 1.0f));
        const bool coasting = throttle <= 0.01f;
        for (int i = 0; i < n; ++i) {
            const WheelSlot& slot = s.wheels[static_cast<size_t>(i)];
            v.setSteeringValue(slot.steer ? steerDeg * Mathf::Deg2Rad : 0.0f, i);
            // The total drive is shared out, so adding powered wheels does not make the car
            // stronger.
            v.applyEngineForce(slot.power && powered > 0 ? drive / static_cast<float>(powered) : 0.0f, i);
            float brakeN = maxBrakeForce * braking;
            // The brakes take the largest demand, not the sum: pedal and handbrake together never
            // exceed maxBrakeForce at full input.
            if (slot.handbrake) brakeN = std::max(brakeN, maxBrakeForce * hand);
            // Rolling drag stops a coasting car; once it is stopped the brakes hold it.
            if (coasting) brakeN = std::max(brakeN, rollingDrag * weight);
            // Rolling drag alone could let a parked car creep down a slope, so half the brake
            // force holds it until the throttle passes 0.01.
            if (coasting && std::fabs(vf) < kStopped) brakeN = std::max(brakeN, 0.5f * maxBrakeForce);
            v.setBrake(brakeImpulse(brakeN, dt), i);
        }
        // Grows with the square of speed, so doubling the speed presses four times as hard; off
        // the ground it is left out, or jumps would be cut short.
        if (downforce > 0 && isGrounded()) rb->addForce(rot * Vector3::down() * (downforce * vel.sqrMagnitude()));
    }

    // Called on steps without a boost too, with fired false, so the hook can also end its effect.
    if (useNoS && boostHook) boostHook(*this, fired);
}

void VehicleController::update() {
    VehicleState& s = *s_;
    if (!s.vehicle || !s.body) return;
    // Posing the models changes only what is seen, so the work is skipped when nothing is drawn
    // unless poseModelsUndrawn asks for it.
    if (!poseModelsUndrawn && !RenderSystem::drawing()) return;
    // Bullet's own updateWheelTransform would clear the contact flags between steps.
    const btTransform& x = s.chassis->getWorldTransform();
    const Quaternion q = fromBt(x.getRotation());
    for (size_t i = 0; i < s.wheels.size(); ++i) {
        WheelCollider* wc = s.wheels[i].wheel.get();
        GameObject* model = wc ? wc->wheelModel.get() : nullptr;
        if (!model || model == &wc->gameObject()) continue; // moving the mount would move the wheel
        const btWheelInfo& w = s.vehicle->getWheelInfo(static_cast<int>(i));
        // The wheel centre hangs below its hard point by the current suspension length, so the
        // model rises as the spring is pressed.
        const Vector3 centre =
            fromBt(x * w.m_chassisConnectionPointCS) + q * Vector3::down() * w.m_raycastInfo.m_suspensionLength;
        // Read from right to left: the wheel rolls about its axle first, then that axle is steered
        // about the body's up. Swapped, a steered wheel would wobble as it rolls.
        const Quaternion turn = Quaternion::angleAxis(w.m_steering * Mathf::Rad2Deg, Vector3::up()) *
                                Quaternion::angleAxis(w.m_rotation * Mathf::Rad2Deg, Vector3::right());
        model->transform().setPositionAndRotation(centre, q * turn * s.wheels[i].modelRest);
    }
}

// ---------------------------------------------------------------- contacts

void VehicleController::onCollisionEnter(const Collision& c) {
    // A hook replaces the whole built-in response: no sparks, sound or dents unless it calls for
    // them itself.
    if (collisionHook) {
        collisionHook(*this, c);
        return;
    }
    if (c.contactCount() > 0) playCrashSparks(c.contact(0).point);
    const float impact = c.relativeVelocity().magnitude();
    if (impact >= minimumCollisionForce) playCrashSound(impact);
    if (useDamage) deformBy(c);
}

void VehicleController::onTriggerEnter(Collider& other) {
    // The last argument tells the hook which event it got: 0 enter, 1 stay, 2 exit.
    if (triggerHook) triggerHook(*this, other, 0);
}
void VehicleController::onTriggerStay(Collider& other) {
    if (triggerHook) triggerHook(*this, other, 1);
}
void VehicleController::onTriggerExit(Collider& other) {
    if (triggerHook) triggerHook(*this, other, 2);
}

void VehicleController::playCrashSparks(const Vector3& worldPoint) {
    // Counted even when no callback is set, so the number of crashes can be read without effects
    // attached.
    ++s_->sparks;
    if (onSparks) onSparks(worldPoint);
}

void VehicleController::playCrashSound(float impactSpeed) {
    ++s_->sounds;
    if (onCrashSound) onCrashSound(impactSpeed);
}

void VehicleController::deformBy(const Collision& collision) {
    if (collision.contactCount() == 0) return;
    vehicle::DentSettings d;
    // Depth grows with impact speed up to maxDeform: at 0.02 per m/s a 10 m/s hit asks for 0.2 m,
    // and a maxDeform of 0.15 cuts it to that.
    d.depth = std::min(collision.relativeVelocity().magnitude() * deformPerImpact, maxDeform);
    d.radius = deformRadius;
    d.maxOffset = maxDeform;
    std::vector<const GameObject*> skip; // wheels keep their shape
    for (const WheelSlot& slot : s_->wheels)
        if (WheelCollider* w = slot.wheel.get()) {
            // Both the wheel's own object and its separate model are listed, since either may
            // carry the visible mesh.
            skip.push_back(&w->gameObject());
            if (GameObject* m = w->wheelModel.get()) skip.push_back(m);
        }
    vehicle::dentMeshes(gameObject(), collision.contacts(), d, skip, s_->dents);
}

int VehicleController::crashSparkCount() const { return s_->sparks; }
int VehicleController::crashSoundCount() const { return s_->sounds; }

} // namespace engine
