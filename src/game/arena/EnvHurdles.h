#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collider;
class GameObject;
} // namespace engine
class SpiderController;

// One moving arena obstacle; the flags choose what it does: a wind turbine spins about its
// forward axis, a hammer swings and turns back at every trigger it meets, a spider leg lifts
// to its "Up" marker and stamps down to its "Down" marker while its set walks, a spring pops
// up 1.15 m when something enters its trigger. It moves its own transform once per physics
// step, so it should carry a kinematic Rigidbody to push what it meets.
class EnvHurdles : public engine::Component {
    DERBY_COMPONENT(EnvHurdles)
public:
    static constexpr float kLegLowerSpeed = 25; // degrees per second, stamping down
    static constexpr float kSpringRise = 1.15f;
    static constexpr float kSpringHold = 3.0f;  // seconds up, then seconds down before it re-arms
    static constexpr float kSpringDelay = 0.1f;
    static constexpr float kAudioSeconds = 1.0f;

    bool hammer = false;
    int hammerSpeed = 0;
    bool spiderLeg = false;
    int spiderLegSpeed = 0;
    bool down = false; // set: swinging about the local left axis; clear: about the right axis
    bool spiderLegDown = false; // the leg is held still
    bool WindTurbine = false;
    int WindTurbineSpeed = 0;
    bool spring = false;
    engine::Ref<SpiderController> spidercontrollerobj;
    engine::Ref<engine::GameObject> audio; // shown while its sound should play

    // Readings for scripts and tests.
    int reversals = 0;   // hammer turns
    int landings = 0;    // spider leg landings
    int springPops = 0;
    bool springRaised = false;

    EnvHurdles();

    void DisableAudio();

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine springRoutine();
    void showAudio(bool on);
    void rotateAbout(float sign, float degrees); // +1 right axis, -1 left axis
    bool springBusy_ = false;
};
