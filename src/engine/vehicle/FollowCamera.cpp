#include "engine/vehicle/FollowCamera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/CameraShake.h"

namespace engine {

namespace {
// Heading only: a tilted or flipped car must not swing the camera under the floor.
Vector3 flatForward(const Transform& t) {
    Vector3 f = t.forward();
    f.y = 0;
    Vector3 n = f.normalized();
    return n.sqrMagnitude() > 0 ? n : Vector3::forward();
}
} // namespace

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

Vector3 FollowCamera::pullIn(const Vector3& from, const Vector3& to) const {
    LayerMask mask = obstacleLayers;
    if (ignoreTargetLayer)
        if (GameObject* t = target.get()) mask &= ~layerBit(t->layer());
    RaycastHit hit;
    if (!Physics::linecast(from, to, hit, mask, QueryTriggers::Ignore)) return to;
    Vector3 back = from - hit.point;
    float d = back.magnitude();
    // Closer to the pivot than the offset: sit on the pivot rather than behind it.
    if (d <= wallOffset) return from;
    return hit.point + back / d * wallOffset;
}

void FollowCamera::place(const Vector3& pos, float lookBlend) {
    Vector3 p = pullIn(pivot(), pos);
    Transform& tr = transform();
    // Unshaken, the camera's own rotation is where the look eases from (whoever turned it).
    if (!shaken_) rest_ = tr.rotation();
    Vector3 look = pivot() - p;
    if (look.sqrMagnitude() >= 1e-6f) {
        Quaternion want = Quaternion::lookRotation(look);
        rest_ = lookBlend >= 1 ? want : Quaternion::slerp(rest_, want, lookBlend);
    }
    // A shake rides on the placed pose; the easing goes on from the pose without it.
    const CameraShake* shake = getComponent<CameraShake>();
    shaken_ = shake && shake->shaking();
    if (shaken_) {
        tr.setPosition(p + rest_ * shake->positionOffset());
        tr.setRotation(rest_ * shake->rotationOffsetQuaternion());
    } else {
        tr.setPosition(p);
        tr.setRotation(rest_);
    }
}

void FollowCamera::snap() {
    if (!target) return;
    free_ = wantedPosition();
    place(free_, 1);
    placed_ = true;
}

void FollowCamera::lateUpdate() {
    if (!target) return;
    if (!placed_) return snap();
    float dt = Time::deltaTime();
    float kp = 1 - std::exp(-positionDamping * dt);
    float kr = 1 - std::exp(-rotationDamping * dt);
    // Ease from where the camera was, before the wall pulled it, so leaving a wall is smooth
    // while entering one is immediate.
    Vector3 eased = Vector3::lerp(free_, wantedPosition(), kp);
    free_ = eased;
    place(eased, kr);
}

} // namespace engine
