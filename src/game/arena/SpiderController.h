#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
}
class EnvHurdles;

// The spider: its eight legs walk in two sets of four; a set walks until its landings run
// out, then the other set walks. Sits on the spider's trigger, which tells whether the player
// is near enough for a landing to shake the camera.
class SpiderController : public engine::Component {
    DERBY_COMPONENT(SpiderController)
public:
    static constexpr int kLandingsPerSet = 4;

    engine::Ref<EnvHurdles> spiderLeg1, spiderLeg3, spiderLeg6, spiderLeg8; // set 1
    engine::Ref<EnvHurdles> spiderLeg2, spiderLeg4, spiderLeg5, spiderLeg7; // set 2
    bool set1Running = false;
    bool set2Running = false;
    bool rightLegsInRange = true; // the player is outside the trigger
    bool leftLegsInRange = false; // the player is inside the trigger
    int set1Value = kLandingsPerSet;
    int set2Value = kLandingsPerSet;

    int setChanges = 0;     // readings for scripts and tests
    int landingShakes = 0;  // shakes the legs' landings started

    SpiderController();

    void SpiderLegDec();
    void SpiderLegSet1();
    void SpiderLegSet2();

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

private:
    void hold(bool set1Held, bool set2Held);
};
