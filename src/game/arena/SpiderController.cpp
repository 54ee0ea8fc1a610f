/*
 * Alternates the spider's two leg sets by counting landings down. SpiderLegDec takes one landing
 * and, when the running set's count reaches zero, calls the other set's start method, which swaps
 * the running flags, holds the resting legs and refills a counter. Until one of the sets has been
 * started, landings change nothing. The trigger handlers only keep the range flags and play no
 * part in the walk.
 */
#include "game/arena/SpiderController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/arena/EnvHurdles.h"
#include "game/state/Tags.h"

using engine::Value;

namespace {
bool isPlayer(const engine::Collider& c) {
    const engine::GameObject& o = c.gameObject();
    return o.compareTag(Tags::Player) || o.compareTag(Tags::PlayerCollider);
}
} // namespace

SpiderController::SpiderController() {
    expose("SpiderLegDec", [this](const engine::Args&) { SpiderLegDec(); });
    expose("SpiderLegSet1", [this](const engine::Args&) { SpiderLegSet1(); });
    expose("SpiderLegSet2", [this](const engine::Args&) { SpiderLegSet2(); });
    exposeField("set1Running", [this] { return Value(set1Running); });
    exposeField("set2Running", [this] { return Value(set2Running); });
    exposeField("set1Value", [this] { return Value(set1Value); });
    exposeField("set2Value", [this] { return Value(set2Value); });
    exposeField("leftLegsInRange", [this] { return Value(leftLegsInRange); });
    exposeField("setChanges", [this] { return Value(setChanges); });
    exposeField("landingShakes", [this] { return Value(landingShakes); });
}

// True keeps a set's legs held, false lets them walk. Empty leg references are skipped, so a
// spider with fewer legs still works.
void SpiderController::hold(bool set1Held, bool set2Held) {
    for (auto* leg : {&spiderLeg1, &spiderLeg3, &spiderLeg6, &spiderLeg8})
        if (EnvHurdles* l = leg->get()) l->spiderLegDown = set1Held;
    for (auto* leg : {&spiderLeg2, &spiderLeg4, &spiderLeg5, &spiderLeg7})
        if (EnvHurdles* l = leg->get()) l->spiderLegDown = set2Held;
}

void SpiderController::SpiderLegSet1() {
    set1Running = true;
    set2Running = false;
    hold(false, true);
    // Refills the resting set's counter, not this one's: set 1's own count was refilled when set 2
    // last started.
    set2Value = kLandingsPerSet;
    ++setChanges;
}

void SpiderController::SpiderLegSet2() {
    set2Running = true;
    set1Running = false;
    hold(true, false);
    set1Value = kLandingsPerSet;
    ++setChanges;
}

// Seven calls make a full cycle. Set 1 counts 4, 3, 2, 1, 0 in four calls; the fourth starts set 2
// and falls through to the next test, taking set2Value from 4 to 3, so three more calls bring set
// 1 back.
void SpiderController::SpiderLegDec() {
    // The landing that ends set 1 also counts as set 2's first.
    if (set1Running && --set1Value == 0) SpiderLegSet2();
    // Must stay a separate test after the first: an else here would give set 2 a fourth call of
    // its own.
    if (set2Running && --set2Value == 0) SpiderLegSet1();
}

void SpiderController::onTriggerEnter(engine::Collider& other) {
    if (!isPlayer(other)) return;
    rightLegsInRange = false;
    leftLegsInRange = true;
}

void SpiderController::onTriggerExit(engine::Collider& other) {
    if (!isPlayer(other)) return;
    rightLegsInRange = true;
    leftLegsInRange = false;
}
