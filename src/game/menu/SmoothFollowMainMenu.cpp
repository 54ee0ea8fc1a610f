/*
 * Steps through a list of targets on a timer and places the camera relative to the current one.
 * update() advances the timer and targetIndex; lateUpdate() reads that index and moves the object.
 * Easing starts from the yaw and height the transform already holds, so the last pose is the whole
 * smoothing state. The exposed fields report the index, the timer and two target names.
 */
#include "game/menu/SmoothFollowMainMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Value.h"

using engine::Vector3;

SmoothFollowMainMenu::SmoothFollowMainMenu() {
    expose("switchTarget", [this](const engine::Args&) { switchTarget(); });
    exposeField("targetIndex", [this] { return engine::Value(targetIndex); });
    exposeField("switchTime", [this] { return engine::Value(switchTime); });
    // The name of the object followed now, "" when there is none.
    exposeField("current", [this] {
        // The index and the list are public and can change separately, so the range is checked
        // before indexing.
        const bool inRange = targetIndex >= 0 && targetIndex < static_cast<int>(target.size());
        engine::GameObject* t = inRange ? target[static_cast<size_t>(targetIndex)].get() : nullptr;
        return engine::Value(t ? t->name() : std::string());
    });
    // The name of the first target, which switchTarget replaces.
    exposeField("first", [this] {
        engine::GameObject* t = target.empty() ? nullptr : target[0].get();
        return engine::Value(t ? t->name() : std::string());
    });
}

void SmoothFollowMainMenu::switchTarget() {
    // targetIndex and the timer stay as they are, so the new object comes into view at once only
    // if slot 0 is being followed.
    if (target.empty()) target.emplace_back(extraTarget);
    else target[0] = extraTarget;
}

void SmoothFollowMainMenu::update() {
    switchTime += engine::Time::deltaTime();
    if (switchTime >= targetSwitchTime) {
        // The overshoot is dropped, so a stay lasts targetSwitchTime rounded up to a whole frame.
        switchTime = 0;
        // An empty list has nothing to step to.
        if (!target.empty()) targetIndex = (targetIndex + 1) % static_cast<int>(target.size());
    }
}

void SmoothFollowMainMenu::lateUpdate() {
    if (targetIndex < 0 || targetIndex >= static_cast<int>(target.size())) return;
    engine::GameObject* followed = target[static_cast<size_t>(targetIndex)].get();
    if (!followed) return;
    const engine::Transform& t = followed->transform();
    const Vector3 at = t.position();
    const float wantedYaw = t.eulerAngles().y;
    const float wantedHeight = at.y + height;

    const float dt = engine::Time::deltaTime();
    // With rotationDamping 3 and a 0.02 s frame, 6 % of the remaining angle is turned; the clamp
    // keeps a long frame from swinging past the target.
    float yaw = transform().eulerAngles().y;
    float h = transform().position().y;
    // The shorter way round.
    yaw += engine::Mathf::deltaAngle(yaw, wantedYaw) * engine::Mathf::clamp01(rotationDamping * dt);
    h = engine::Mathf::lerp(h, wantedHeight, heightDamping * dt);

    // The distance is not eased: the camera sits exactly that far back along the eased yaw, then
    // the eased height replaces pos.y.
    Vector3 pos = at - engine::Quaternion::euler(0, yaw, 0) * Vector3::forward() * distance;
    pos.y = h;
    transform().setPosition(pos);
    transform().lookAt(at);
}
