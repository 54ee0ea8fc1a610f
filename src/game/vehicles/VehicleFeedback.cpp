/*
 * Derives a car's visual effects from its controller and wheel colliders. The awake hook routes
 * the controller's crash callback into crash, while update reads each wheel's slip for smoke and
 * marks, then drives the exhaust flames and the camera's field of view. Both paths call build on
 * first use, so either may come first. The widening is kept as an offset in fovApplied_, paired
 * with the camera it was added to, and is taken off again when that camera changes or the
 * component is disabled.
 */
#include "game/vehicles/VehicleFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkidMarks.h"
#include "engine/vehicle/FollowCamera.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/WheelCollider.h"

using engine::ParticleSystem;
using engine::Vector3;

VehicleFeedback::VehicleFeedback() {
    exposeField("fovKick", [this] { return engine::Value(fovApplied_); });
}

engine::VehicleController* VehicleFeedback::controller() const {
    return gameObject().getComponent<engine::VehicleController>();
}

bool VehicleFeedback::active() const { return drawing_ || simulateHeadless; }

void VehicleFeedback::awake() {
    drawing_ = engine::RenderSystem::drawing();
    if (engine::VehicleController* vc = controller()) {
        // Chained like the sounds: whatever content hooked before still runs.
        auto previous = vc->onCrashSound;
        // The callback belongs to the controller and can outlive this component, so it holds a
        // reference that can read empty instead of a bare pointer.
        engine::Ref<VehicleFeedback> self(this);
        vc->onCrashSound = [self, previous](float impact) {
            if (previous) previous(impact);
            if (VehicleFeedback* f = self.get()) f->crash(impact);
        };
    }
}

// Creates the emitters as children of the car, all switched off, and stores them in the lists that
// update walks. It must run once only: a second run would add a second set of wheels and flames.
// The order of wheels_ is the index that slipOf and smokeOf take.
void VehicleFeedback::build() {
    built_ = true;
    engine::GameObject& root = gameObject();
    engine::SkidMarks& marks = engine::SkidMarks::forScene();
    marks_ = marks;
    for (auto* wc : root.getComponentsInChildren<engine::WheelCollider>(true)) {
        Wheel w;
        w.collider = wc;
        engine::GameObject& o = engine::GameObject::create(wc->gameObject().name() + "Smoke", &transform());
        o.setLayer(root.layer());
        auto& ps = o.addComponent<ParticleSystem>();
        ps.applyPreset(ParticleSystem::Preset::Smoke);
        // Emission stays off with rate 0 until update finds slip above smokeSlip; update then sets
        // rate, position and direction itself.
        ps.emitting = false;
        ps.rate = 0;
        ps.lifetime = 1.5f;
        ps.startSize = 0.5f;
        ps.endSize = 2.6f;
        ps.speed = 1.2f;
        ps.spread = 0.7f;
        ps.gravity = {0, 0.5f, 0};
        ps.drag = 1.2f;
        ps.startColor = {0.82f, 0.81f, 0.8f, 0.5f};
        ps.endColor = {0.7f, 0.7f, 0.7f, 0};
        ps.maxParticles = 64;
        w.smoke = ps;
        w.track = marks.newTrack();
        wheels_.push_back(w);
    }
    // Two exhausts under the rear bumper.
    Vector3 size{1.8f, 1, 4};
    if (auto* box = root.getComponent<engine::BoxCollider>()) size = box->size();
    for (int side = -1; side <= 1; side += 2) {
        engine::GameObject& o = engine::GameObject::create(side < 0 ? "BoostFlameL" : "BoostFlameR", &transform());
        o.setLayer(root.layer());
        o.transform().setLocalPosition({side * size.x * 0.28f, -size.y * 0.2f, -size.z * 0.5f - 0.05f});
        auto& ps = o.addComponent<ParticleSystem>();
        ps.applyPreset(ParticleSystem::Preset::Flash);
        ps.emitting = false;
        ps.rate = 140;
        ps.lifetime = 0.16f;
        ps.startSize = 0.5f;
        ps.endSize = 0.12f;
        ps.speed = 8;
        ps.spread = 0.1f;
        ps.startColor = {1.0f, 0.75f, 0.35f, 0.9f};
        ps.endColor = {0.9f, 0.2f, 0.03f, 0};
        ps.maxParticles = 64;
        flames_.emplace_back(ps);
        // A short blue-white core at the pipe.
        engine::GameObject& c = engine::GameObject::create("Core", &o.transform());
        c.setLayer(root.layer());
        auto& core = c.addComponent<ParticleSystem>();
        core.applyPreset(ParticleSystem::Preset::Flash);
        core.emitting = false;
        core.rate = 120;
        core.lifetime = 0.06f;
        core.startSize = 0.3f;
        core.endSize = 0.12f;
        core.speed = 6;
        core.spread = 0.05f;
        core.startColor = {0.6f, 0.75f, 1.0f, 0.95f};
        core.endColor = {0.7f, 0.6f, 1.0f, 0};
        core.maxParticles = 32;
        cores_.emplace_back(core);
    }
    // The controller's own emitter is found by its object name. Without one sparks_ stays empty,
    // and crash places its effects at the car's position instead.
    for (auto* ps : root.getComponentsInChildren<ParticleSystem>(true))
        if (ps->gameObject().name() == "Sparks") sparks_ = ps;
    // Hot streaks thrown from a hard hit, on top of the controller's own sparks.
    engine::GameObject& o = engine::GameObject::create("ImpactSparks", &transform());
    o.setLayer(root.layer());
    auto& ps = o.addComponent<ParticleSystem>();
    ps.applyPreset(ParticleSystem::Preset::Sparks);
    ps.emitting = false;
    ps.startSize = 0.3f;
    ps.endSize = 0.08f;
    ps.speed = 10;
    ps.lifetime = 0.5f;
    ps.maxParticles = 160;
    impact_ = ps;
}

float VehicleFeedback::random01() { return rng_.next01(); }

// Takes the largest of three readings, not their sum, so the result stays within 0..1 as long as
// the collider's skid does. A bad index, a wheel off the ground or a car below minSpeed gives 0.
float VehicleFeedback::slipOf(int i) const {
    if (i < 0 || i >= static_cast<int>(wheels_.size())) return 0;
    engine::WheelCollider* wc = wheels_[static_cast<size_t>(i)].collider.get();
    engine::VehicleController* vc = controller();
    if (!wc || !vc || !wc->isGrounded || vc->speed < minSpeed) return 0;
    float slip = wc->skid;
    if (engine::Rigidbody* rb = vc->rigidbody()) {
        // The wheel's own heading includes its steering angle, so a steered wheel rolling where it
        // points does not count as sliding sideways.
        const engine::Quaternion heading =
            rb->rotation() * engine::Quaternion::angleAxis(wc->steerAngle, Vector3::up());
        const Vector3 side = heading * Vector3::right();
        const float lateral = std::fabs(Vector3::dot(rb->pointVelocity(wc->contactPoint), side));
        // Maps sideways speed linearly to 0..1: with the defaults 3.75 m/s gives (3.75 - 1.5) /
        // 4.5 = 0.5. The 0.1 floor avoids a division by zero when both limits are set equal.
        slip = std::max(slip, std::clamp((lateral - lateralSlipStart) / std::max(lateralSlipFull - lateralSlipStart, 0.1f),
                                         0.0f, 1.0f));
    }
    // A locked wheel slides along.
    if (wc->handbrake && vc->canControl && vc->enabled() && vc->handbrakeInput > 0.5f) slip = std::max(slip, 0.7f);
    return slip;
}

ParticleSystem* VehicleFeedback::smokeOf(int i) const {
    if (i < 0 || i >= static_cast<int>(wheels_.size())) return nullptr;
    return wheels_[static_cast<size_t>(i)].smoke.get();
}

bool VehicleFeedback::followedByCamera() const {
    engine::Camera* cam = engine::Camera::active();
    if (!cam) return false;
    auto* follow = cam->getComponent<engine::FollowCamera>();
    return follow && follow->target.get() == &gameObject();
}

// Any positive impact shakes by at least 0.15 and the strength tops out at 1: with crashFullImpact
// at 20, an impact of 10 gives 0.15 + 0.85 * 0.5 = 0.575.
float VehicleFeedback::shakeFor(float impactSpeed) const {
    if (impactSpeed <= 0) return 0;
    return 0.15f + 0.85f * std::clamp(impactSpeed / std::max(crashFullImpact, 1e-3f), 0.0f, 1.0f);
}

// Scales every effect by k, the impact as a share of crashFullImpact. At k = 0.5 it adds 20 to the
// controller's sparks and 60 to its own, and draws 20 streaks.
void VehicleFeedback::crash(float impactSpeed) {
    if (!active()) return;
    if (!built_) build();
    const float k = std::clamp(impactSpeed / std::max(crashFullImpact, 1e-3f), 0.0f, 1.0f);
    // The controller has just put its sparks at the contact: a harder hit throws more, and
    // flashes streaks of light out of it.
    Vector3 at = transform().position();
    if (ParticleSystem* s = sparks_.get()) {
        s->burst += static_cast<int>(40 * k);
        // Reads the contact point from the controller's emitter, so this relies on the controller
        // moving it before it calls the crash hook.
        at = s->transform().position();
    }
    if (ParticleSystem* p = impact_.get()) {
        p->transform().setPosition(at);
        p->burst += 20 + static_cast<int>(80 * k);
        const int streaks = 10 + static_cast<int>(20 * k);
        for (int i = 0; i < streaks; ++i) {
            Vector3 d{random01() * 2 - 1, random01() * 1.2f - 0.2f, random01() * 2 - 1};
            // A random direction close to zero has no usable normal, so such a streak goes
            // straight up.
            if (d.sqrMagnitude() < 1e-4f) d = Vector3::up();
            p->emitStreak(at, at + d.normalized() * (0.6f + 1.8f * k * random01()), 0.08f + 0.06f * random01());
        }
    }
    // followedByCamera is true only when there is an active camera, so the pointer needs no second
    // check here.
    if (followedByCamera())
        if (auto* shake = engine::Camera::active()->getComponent<engine::CameraShake>())
            shake->ShakeOnce(shakeFor(impactSpeed), 7, 0.02f, 0.35f + 0.45f * k, {0.25f, 0.25f, 0.25f}, {1.2f, 1.2f, 2.0f});
}

// Changes the view by differences and never writes an absolute angle, so whatever else adjusts
// fieldOfView keeps its effect. When the same camera stops following this car, the wanted offset
// becomes 0 and the view eases back.
void VehicleFeedback::steerFov(float dt, bool boosting) {
    engine::Camera* cam = engine::Camera::active();
    // Another camera took over (a cut, the wreck's slow motion): the one widened gets its
    // view back at once, and the new one is never touched unless it follows this car.
    if (kickedCamera_.get() != cam) {
        if (engine::Camera* old = kickedCamera_.get()) old->fieldOfView -= fovApplied_;
        fovApplied_ = 0;
        kickedCamera_ = {};
    }
    const bool ours = followedByCamera();
    const float want = ours && boosting ? boostFovKick : 0.0f;
    // Exponential easing, which covers the same ground in the same time at any frame rate: with a
    // response of 5, 0.2 s closes about 63% of the gap, or 5.7 of 9 degrees.
    float next = fovApplied_ + (want - fovApplied_) * (1 - std::exp(-fovResponse * dt));
    // The easing alone only creeps towards its goal; snapping the last hundredth lets the offset
    // settle at exactly 0 or the full kick.
    if (std::fabs(next - want) < 0.01f) next = want;
    if (cam && next != fovApplied_) {
        cam->fieldOfView += next - fovApplied_;
        fovApplied_ = next;
        kickedCamera_ = cam;
    }
    // Shakes once as the boost begins, not on each boosting frame; update stores wasBoosting_
    // after this call for that reason.
    if (ours && boosting && !wasBoosting_)
        if (auto* shake = cam->getComponent<engine::CameraShake>())
            shake->ShakeOnce(0.35f, 9, 0.05f, 0.6f, {0.1f, 0.1f, 0.2f}, {0.5f, 0.5f, 0.8f});
}

void VehicleFeedback::update() {
    if (!active()) return;
    if (!built_) build();
    engine::VehicleController* vc = controller();
    engine::SkidMarks* marks = marks_.get();
    for (int i = 0; i < static_cast<int>(wheels_.size()); ++i) {
        Wheel& w = wheels_[static_cast<size_t>(i)];
        engine::WheelCollider* wc = w.collider.get();
        const float slip = slipOf(i);
        if (ParticleSystem* ps = w.smoke.get()) {
            // Slip above the threshold is stretched back to 0..1: a slip of 0.7 with smokeSlip at
            // 0.25 gives 0.45 / 0.75 = 0.6, or 27 puffs a second.
            const float k = std::clamp((slip - smokeSlip) / std::max(1 - smokeSlip, 0.05f), 0.0f, 1.0f);
            ps->rate = maxSmokeRate * k;
            ps->emitting = k > 0;
            if (wc && k > 0) ps->transform().setPosition(wc->contactPoint + wc->contactNormal * 0.2f);
            // Smoke leaves upwards and half as strongly towards the rear of the car.
            if (vc && k > 0)
                if (engine::Rigidbody* rb = vc->rigidbody()) ps->direction = Vector3::up() - rb->rotation() * Vector3::forward() * 0.5f;
        }
        if (marks && wc) {
            // Past the threshold the last value grows with slip, from 0.7 at the default markSlip
            // to 1 at full slip. Below it the track is ended, also for a wheel in the air, whose
            // slip is 0.
            if (slip > markSlip) marks->addPoint(w.track, wc->contactPoint, wc->contactNormal, 0.5f + 0.5f * slip);
            else marks->endTrack(w.track);
        }
    }
    const bool boosting = vc && vc->enabled() && vc->boosting;
    for (auto* list : {&flames_, &cores_})
        for (auto& ref : *list)
            if (ParticleSystem* f = ref.get()) {
                f->emitting = boosting;
                // boosting implies that vc is not null, so it is used here unchecked.
                if (boosting)
                    if (engine::Rigidbody* rb = vc->rigidbody()) f->direction = rb->rotation() * Vector3::back();
            }
    // Uses unscaled time, so the view eases at the same real speed while game time is slowed.
    steerFov(engine::Time::unscaledDeltaTime(), boosting);
    wasBoosting_ = boosting;
}

// Update no longer runs once the component is disabled, so emitters left on would keep emitting
// and the camera would stay widened. Clearing the state lets a later enable start from no offset.
void VehicleFeedback::onDisable() {
    for (auto& w : wheels_)
        if (ParticleSystem* ps = w.smoke.get()) ps->emitting = false;
    for (auto* list : {&flames_, &cores_})
        for (auto& ref : *list)
            if (ParticleSystem* f = ref.get()) f->emitting = false;
    if (engine::Camera* cam = kickedCamera_.get()) cam->fieldOfView -= fovApplied_;
    kickedCamera_ = {};
    fovApplied_ = 0;
    wasBoosting_ = false;
}
