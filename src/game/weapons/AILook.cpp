/*
 * Picks a target by tag and distance, turns towards it and fires while roughly facing it. Each
 * update of LookProcessing either works on the held target or, with none held, searches for one.
 * Every change of target goes through target(), which keeps the WeaponAlarm of the old and new
 * objects informed.
 */
#include "game/weapons/AILook.h"

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/weapons/WeaponController.h"
#include "game/weapons/WeaponAlarm.h"

using namespace engine;

namespace {
constexpr float kTurnPerSecond = 3;
constexpr float kFireDot = 0.9f;
constexpr double kHoldSeconds = 3;
} // namespace

void AILook::start() {
    if (!WeaponController) WeaponController = gameObject().getComponentInChildren<engine::WeaponController>();
}

void AILook::SetFollowAlarm(GameObject* obj, bool begin) {
    // A target removed meanwhile hears nothing.
    if (!obj || obj->isPendingDestroy()) return;
    auto* alarm = obj->getComponent<WeaponAlarm>();
    if (!alarm) return;
    if (begin) alarm->StartFollowPlayer(&gameObject());
    else alarm->CancelFollowPlayer(&gameObject());
}

// The old target is told before the reference is replaced, since afterwards there is no way to
// reach it. Passing null just lets go.
void AILook::target(GameObject* value) {
    if (GameObject* previous = target_.get()) SetFollowAlarm(previous, false);
    target_ = value;
    if (value) SetFollowAlarm(value, true);
}

void AILook::LookProcessing() {
    const Vector3 here = transform().position();
    if (GameObject* t = target_.get()) {
        const Vector3 to = t->transform().position() - here;
        if (to.sqrMagnitude() > 0) {
            const Quaternion want = Quaternion::lookRotation(to);
            // The turn covers a share of the remaining angle each frame, about 5% at 60 frames a
            // second, so it slows as it nears the target.
            transform().setRotation(Quaternion::slerp(transform().rotation(), want, Time::deltaTime() * kTurnPerSecond));
        }
        // A dot product above 0.9 means the target is within about 26 degrees of straight ahead.
        if (Vector3::dot(to.normalized(), transform().forward()) > kFireDot)
            if (auto* wc = WeaponController.get()) wc->LaunchWeapon(indexWeapon);
        // A target is held for three seconds from its choice; the search resumes at the next call.
        if (Time::time() > timeAIattack + kHoldSeconds) target(nullptr);
        return;
    }
    // The held target was removed: its reference reads empty and there is no one to tell.
    target_.reset();
    for (const std::string& tag : TargetTag) {
        // The distance limit starts afresh for each tag, so a match under a later tag replaces one
        // found earlier, even a nearer one.
        float best = Distance;
        for (GameObject* o : findAllWithTag(tag)) {
            if (o == &gameObject()) continue;
            const float d = Vector3::distance(o->transform().position(), here);
            // Only a strictly nearer object replaces the current choice, so of two at equal
            // distance the first found stays.
            if (d >= best) continue;
            target(o);
            if (auto* wc = WeaponController.get(); wc && !wc->Weapons.empty())
                indexWeapon = Random::range(0, static_cast<int>(wc->Weapons.size()));
            timeAIattack = Time::time();
            best = d;
        }
    }
}

// Tells the held target that it is no longer followed before this object goes.
void AILook::onDestroy() {
    if (GameObject* t = target_.get()) SetFollowAlarm(t, false);
    target_.reset();
}
