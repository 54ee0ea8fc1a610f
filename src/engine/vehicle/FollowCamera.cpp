#include "engine/vehicle/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
constexpr float kDegToRad = 0.017453292f;
// The widest window the game is drawn in: the near plane's corners reach furthest then.
constexpr float kWidestAspect = 2.0f;
// The boom steps tried when something close behind blocks it, and how much of the boom a
// step must keep clear to be taken.
constexpr float kLiftSteps[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kEnoughReach = 0.7f;
constexpr float kSteepest = 80 * kDegToRad;
// How far past the pivot a pulled-in camera looks, per metre it was pulled in.
constexpr float kLookLead = 0.6f;

// Heading only: a tilted or flipped car must not swing the camera under the floor.
Vector3 flatForward(const Transform& t) {
    Vector3 f = t.forward();
    f.y = 0;
    Vector3 n = f.normalized();
    return n.sqrMagnitude() > 0 ? n : Vector3::forward();
}
} // namespace

// What the casts of one frame share.
struct FollowCamera::Query {
    LayerMask mask = kAllLayers;
    const Rigidbody* own = nullptr; // the target's body, never an obstacle to its own camera
    float radius = 0.3f;
    float roof = -1e30f; // top of the target's own colliders
};

Vector3 FollowCamera::pivot() const {
    GameObject* t = target.get();
    return t ? t->transform().position() + Vector3::up() * lookHeight : transform().position();
}

Vector3 FollowCamera::wantedPosition() const {
    GameObject* t = target.get();
    if (!t) return transform().position();
    float side = lookBack ? 1.0f : -1.0f;
    return t->transform().position() + flatForward(t->transform()) * (side * distance) + Vector3::up() * height;
}

Vector3 FollowCamera::lookAt(const Vector3& from) const {
    // Pulled in close, the camera looks past the pivot, down the view rather than at the
    // roof under it.
    const Vector3 p = pivot();
    Vector3 ahead{p.x - from.x, 0, p.z - from.z};
    const float across = ahead.magnitude();
    if (!target || across < 1e-3f) return p;
    const float lead = std::clamp(distance - across, 0.0f, distance) * kLookLead;
    return p + ahead / across * lead;
}

float FollowCamera::clearance() const {
    float r = 0;
    if (const Camera* cam = getComponent<Camera>()) {
        const float halfH = cam->nearClip * std::tan(cam->fieldOfView * 0.5f * kDegToRad);
        r = std::sqrt(cam->nearClip * cam->nearClip + halfH * halfH * (1 + kWidestAspect * kWidestAspect));
    }
    return std::max(r, wallOffset);
}

FollowCamera::Query FollowCamera::query() const {
    Query q;
    q.mask = obstacleLayers;
    q.radius = clearance();
    GameObject* t = target.get();
    if (!t) return q;
    q.own = t->getComponent<Rigidbody>();
    // A target without a body cannot be told apart from the walls but by its layer.
    if (!q.own) q.mask &= ~layerBit(t->layer());
    for (const Collider* c : t->getComponentsInChildren<Collider>()) {
        if (c->isTrigger() || !c->enabled() || c->attachedRigidbody() != q.own) continue;
        q.roof = std::max(q.roof, c->bounds().max().y);
    }
    return q;
}

float FollowCamera::reach(const Query& q, const Vector3& from, const Vector3& to) const {
    const Vector3 d = to - from;
    const float len = d.magnitude();
    if (len < 1e-4f) return 1;
    RaycastHit hit;
    if (!PhysicsWorld::get().sphereCast(from, q.radius, d, len, hit, q.mask, QueryTriggers::Ignore, q.own)) return 1;
    return std::clamp(hit.distance / len, 0.0f, 1.0f);
}

Vector3 FollowCamera::castOrigin(const Query& q) const {
    // The pivot sits about at the roof; rising from it to just over the roof keeps a camera
    // pulled in close from ending up on (or in) the car.
    const Vector3 p = pivot();
    const float over = q.roof + q.radius - p.y;
    if (!(over > 0)) return p;
    const Vector3 up = p + Vector3::up() * over;
    return p + (up - p) * reach(q, p, up); // a low ceiling holds it down
}

Vector3 FollowCamera::swing(const Vector3& boom, float lift) {
    const Vector3 flat{boom.x, 0, boom.z};
    const float across = flat.magnitude();
    if (lift <= 0 || across < 1e-4f) return boom;
    const float len = boom.magnitude();
    const float pitch = std::min(std::atan2(boom.y, across) + lift * kDegToRad, kSteepest);
    return flat / across * (std::cos(pitch) * len) + Vector3::up() * (std::sin(pitch) * len);
}

Vector3 FollowCamera::keepInside(const Query& q, const Vector3& wanted) const {
    // A wall between the car and the camera keeps the camera on the car's side of it, however
    // high over its top the camera would pass: behind a fence it would look back over it.
    const Vector3 p = pivot();
    const Vector3 flat{wanted.x - p.x, 0, wanted.z - p.z};
    const float t = reach(q, p, p + flat);
    return t < 1 ? p + flat * t + Vector3::up() * (wanted.y - p.y) : wanted;
}

Vector3 FollowCamera::sighted(const Query& q, const Vector3& lens) const {
    // Nothing between the pivot and the lens: the line looked along is clear too.
    const Vector3 p = pivot();
    return p + (lens - p) * reach(q, p, lens);
}

float FollowCamera::wantedLift(const Query& q, const Vector3& origin, const Vector3& boom) const {
    // The lowest swing that keeps most of the view's depth; failing that, the one keeping most.
    const float want = Vector3::distance(origin + boom, pivot());
    float best = 0, bestRoom = -1;
    for (float step : kLiftSteps) {
        const float lift = step * maxLift;
        const Vector3 arm = swing(boom, lift);
        const float room = Vector3::distance(sighted(q, origin + arm * reach(q, origin, origin + arm)), pivot());
        if (room >= kEnoughReach * want) return lift;
        if (room > bestRoom + 1e-3f) best = lift, bestRoom = room;
        if (maxLift <= 0) break;
    }
    return best;
}

Vector3 FollowCamera::clearPlace(const Query& q, const Vector3& wanted, float kLift, float kOut) {
    const Vector3 origin = castOrigin(q);
    const Vector3 boom = keepInside(q, wanted) - origin;
    // The swing eases either way: the reach below keeps every eased boom out of the walls.
    lift_ += (wantedLift(q, origin, boom) - lift_) * kLift;
    const Vector3 arm = swing(boom, lift_);
    const float len = arm.magnitude();
    if (len < 1e-4f) return sighted(q, origin);
    const float clear = reach(q, origin, origin + arm) * len;
    // Into a wall at once; back out eased, so a post flicking past does not jerk the view.
    const float cut = std::max(0.0f, Vector3::distance(wanted, origin) - clear);
    short_ = cut > short_ ? cut : short_ + (cut - short_) * kOut;
    const float along = std::clamp(Vector3::distance(wanted, origin) - short_, 0.0f, clear);
    return sighted(q, origin + arm * (along / len));
}

void FollowCamera::place(const Query& q, const Vector3& pos, float lookBlend) {
    Transform& tr = transform();
    // Unshaken, the camera's own rotation is where the look eases from (whoever turned it).
    if (!shaken_) rest_ = tr.rotation();
    Vector3 look = lookAt(pos) - pos;
    if (look.sqrMagnitude() >= 1e-6f) {
        Quaternion want = Quaternion::lookRotation(look);
        rest_ = lookBlend >= 1 ? want : Quaternion::slerp(rest_, want, lookBlend);
    }
    // A shake rides on the placed pose; the easing goes on from the pose without it.
    const CameraShake* shake = getComponent<CameraShake>();
    shaken_ = shake && shake->shaking();
    if (shaken_) {
        // A shake must not knock the lens into the wall it sits against either.
        const Vector3 shaken = pos + rest_ * shake->positionOffset();
        tr.setPosition(clearing() ? pos + (shaken - pos) * reach(q, pos, shaken) : shaken);
        tr.setRotation(rest_ * shake->rotationOffsetQuaternion());
    } else {
        tr.setPosition(pos);
        tr.setRotation(rest_);
    }
}

bool FollowCamera::clearing() const {
    return alwaysClear || RenderSystem::drawing();
}

void FollowCamera::snap() {
    if (!target) return;
    free_ = wantedPosition();
    short_ = 0;
    const Query q = query();
    place(q, clearing() ? clearPlace(q, free_, 1, 1) : free_, 1);
    placed_ = true;
}

void FollowCamera::lateUpdate() {
    if (!target) return;
    if (!placed_) return snap();
    float dt = Time::deltaTime();
    float kp = 1 - std::exp(-positionDamping * dt);
    float kr = 1 - std::exp(-rotationDamping * dt);
    float kl = 1 - std::exp(-liftDamping * dt);
    float ko = 1 - std::exp(-pullOutDamping * dt);
    // The free place eases as if there were no walls; the walls act on it afterwards.
    free_ = Vector3::lerp(free_, wantedPosition(), kp);
    // Nobody sees an undrawn camera: a headless match spends nothing on its walls.
    if (!clearing()) {
        place({}, free_, kr);
        return;
    }
    const Query q = query();
    place(q, clearPlace(q, free_, kl, ko), kr);
}

} // namespace engine
