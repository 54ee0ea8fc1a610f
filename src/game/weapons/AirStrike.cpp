/*
 * Drives the strike with two routines started together by onEnable: one waits, announces and drops
 * rockets wave after wave, the other shows and hides the planes in turn. They share no state, so
 * nothing keeps planes and rockets in step. The stride lives in counter and the count for the wave
 * in instRockets. References are looked up again after a wait, since their objects may be gone by
 * then.
 */
#include "game/weapons/AirStrike.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelLoader.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/rocketController.h"

using engine::GameObject;

AirStrike::AirStrike() {
    exposeField("counter", [this] { return engine::Value(counter); });
    exposeField("instRockets", [this] { return engine::Value(instRockets); });
    exposeField("rocketsDropped", [this] { return engine::Value(dropped_); });
}

void AirStrike::onEnable() {
    levelLoaderScript = ComponentCalls::find<LevelLoader>();
    gamePlayHudScript = ComponentCalls::find<GamePlayHud>();
    counter = 1;
    instRockets = 0;
    startRoutine(AirStrikFunction(airStrikeWait));
    startRoutine(PlaneMovement(20));
}

void AirStrike::announce(bool on) {
    if (GamePlayHud* hud = gamePlayHudScript.get())
        if (engine::Text* t = hud->AirStrikeText.get()) t->gameObject().setActive(on);
}

engine::Routine AirStrike::AirStrikFunction(int seconds) {
    for (;;) { // one pass per wave, each after its own wait
        co_await engine::waitSeconds(static_cast<float>(seconds));
        announce(true);
        co_await engine::waitSeconds(kAnnounceSeconds);
        announce(false);
        // The stride never runs past the drop points that exist, whatever totalRocketPos says.
        GameObject* points = rocketPos.get();
        // Index of the last usable drop point, or -1 for none: totalRocketPos 9 with ten children
        // gives 9, so ten points are in reach.
        const int last = points ? std::min(totalRocketPos, points->transform().childCount() - 1) : -1;
        for (int i = 0; i <= last; i += counter) {
            if (instRockets > rocketLimit) break;
            points = rocketPos.get();
            if (!points || i >= points->transform().childCount()) break;
            const engine::Transform& at = *points->transform().children()[static_cast<size_t>(i)];
            if (rocket.valid()) {
                GameObject& r = engine::instantiate(rocket, at.position(), at.rotation());
                if (auto* flight = r.getComponent<rocketController>()) flight->airStrikeRocket = true;
            }
            ++instRockets;
            ++dropped_;
            co_await engine::waitSeconds(kRocketInterval);
        }
        // A wave at stride 3 over ten points drops at 0, 3, 6 and 9.
        counter = counter < kStrideMax ? counter + 1 : 1;
        instRockets = 0;
        // Read again for each wave, so a changed airStrikeWait counts from the next one.
        seconds = airStrikeWait;
    }
}

engine::Routine AirStrike::PlaneMovement(int seconds) {
    if (Plane.empty()) co_return;
    for (;;) {
        for (size_t i = 0; i < Plane.size(); ++i) {
            // With the 20 s passed by onEnable, one plane's turn takes 5 + 20 + 5 = 30 s.
            co_await engine::waitSeconds(5);
            if (GameObject* p = Plane[i].get()) p->setActive(true);
            co_await engine::waitSeconds(static_cast<float>(seconds));
            if (GameObject* p = Plane[i].get()) p->setActive(false);
            co_await engine::waitSeconds(5);
        }
    }
}
