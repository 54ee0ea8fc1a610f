/*
 * Moves one obstacle as its flags say. fixedUpdate turns the transform, with down choosing the
 * direction of a hammer or leg, and onTriggerEnter flips down, so the swing is bounded by the
 * triggers it meets and not by an angle limit. A landing leg also sets spiderLegDown, which stops
 * its rotation, and reports to its SpiderController. The spring runs apart from this, as a routine
 * with its own timing.
 */
#include "game/arena/EnvHurdles.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/CameraShake.h"
#include "game/arena/SpiderController.h"
#include "game/state/Tags.h"
#include "engine/core/Engine.h"

using engine::Value;

EnvHurdles::EnvHurdles() {
    expose("DisableAudio", [this](const engine::Args&) { DisableAudio(); });
    exposeField("down", [this] { return Value(down); });
    exposeField("spiderLegDown", [this] { return Value(spiderLegDown); });
    exposeField("reversals", [this] { return Value(reversals); });
    exposeField("landings", [this] { return Value(landings); });
    exposeField("springPops", [this] { return Value(springPops); });
    exposeField("springRaised", [this] { return Value(springRaised); });
    exposeField("height", [this] { return Value(transform().position().y); });
    // A hammer's swing from hanging straight, degrees about its own right axis.
    exposeField("swingAngle", [this] {
        // A turn by angle a about the x axis has q.x = sin(a/2) and q.w = cos(a/2), so doubling
        // the arctangent gives a back: for 30 degrees, atan2(0.259, 0.966) is 15 degrees, doubled
        // 30.
        const engine::Quaternion q = transform().localRotation();
        return Value(2.0f * std::atan2(q.x, q.w) * engine::Mathf::Rad2Deg);
    });
}

void EnvHurdles::showAudio(bool on) {
    if (engine::GameObject* a = audio.get()) a->setActive(on);
}

void EnvHurdles::DisableAudio() { showAudio(false); }

void EnvHurdles::start() {
    if (audio) showAudio(false);
}

void EnvHurdles::rotateAbout(float sign, float degrees) {
    // Local axes: the rotation goes on the right of the local rotation.
    transform().setLocalRotation(transform().localRotation() *
                                 engine::Quaternion::angleAxis(sign * degrees, engine::Vector3::right()));
}

void EnvHurdles::fixedUpdate() {
    const float dt = engine::Time::fixedDeltaTime();
    if (WindTurbine)
        transform().setLocalRotation(transform().localRotation() *
                                     engine::Quaternion::angleAxis(static_cast<float>(WindTurbineSpeed) * dt,
                                                                   engine::Vector3::forward()));
    // A spider leg needs the hammer flag as well; with spiderLeg alone nothing swings.
    if (!hammer) return;
    if (!spiderLeg) {
        rotateAbout(down ? -1.0f : 1.0f, static_cast<float>(hammerSpeed) * dt);
    } else if (!spiderLegDown) {
        // Stamping down has a fixed speed, only the lift follows spiderLegSpeed. With a step of
        // 0.02 s the leg lowers 25 * 0.02 = 0.5 degrees per step.
        if (down) rotateAbout(-1.0f, kLegLowerSpeed * dt);
        else rotateAbout(1.0f, static_cast<float>(spiderLegSpeed) * dt);
    }
}

void EnvHurdles::onTriggerEnter(engine::Collider& other) {
    if (spring && !springBusy_) startRoutine(springRoutine());
    if (hammer && spiderLeg) {
        if (other.gameObject().compareTag(Tags::Down)) {
            showAudio(true);
            spiderLegDown = true;
            ++landings;
            invoke("DisableAudio", kAudioSeconds, [this] { DisableAudio(); });
            SpiderController* spider = spidercontrollerobj.get();
            if (spider) spider->SpiderLegDec();
            // Flipped while the leg is held, so that its next movement goes the other way.
            down = !down;
            if (spider && spider->leftLegsInRange) {
                if (auto* shake = engine::findObjectOfType<engine::CameraShake>())
                    if (shake->ShakeOnce(1, 3, 0.1f, 2, {0.3f, 0.3f, 0.3f}, {1, 1, 1})) ++spider->landingShakes;
            }
        } else if (other.gameObject().compareTag(Tags::Up)) {
            down = !down;
        }
    }
    // Unlike the leg, a plain hammer looks at no tag: whatever it meets turns it back.
    if (hammer && !spiderLeg) {
        showAudio(true);
        down = !down;
        ++reversals;
        invoke("DisableAudio", kAudioSeconds, [this] { DisableAudio(); });
    }
}

engine::Routine EnvHurdles::springRoutine() {
    // One pop at a time: the vehicle's colliders all meet the trigger in the same step.
    springBusy_ = true;
    // With the box off, nothing new can set the spring off during the cycle: up after 0.1 s, down
    // 3 s later, armed again after another 3 s, 6.1 s in all. Without a box, springBusy_ alone
    // holds off a second pop.
    auto* box = getComponent<engine::BoxCollider>();
    if (box) box->setEnabled(false);
    co_await engine::waitSeconds(kSpringDelay);
    showAudio(true);
    transform().translate({0, kSpringRise, 0});
    springRaised = true;
    ++springPops;
    co_await engine::waitSeconds(kSpringHold);
    showAudio(false);
    transform().translate({0, -kSpringRise, 0});
    springRaised = false;
    co_await engine::waitSeconds(kSpringHold);
    if (box) box->setEnabled(true);
    springBusy_ = false;
}
