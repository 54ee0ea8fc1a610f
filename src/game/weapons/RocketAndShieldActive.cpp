/*
 * Runs an endless routine that lights one index climbing from the front of the list and one
 * descending from the back. Each pass resets both indices and ends by switching off the two end
 * objects.
 */
#include "game/weapons/RocketAndShieldActive.h"

#include "engine/core/Engine.h"

void RocketAndShieldActive::set(int i, bool on) {
    // The list length is read once when chase() begins, so this check also covers a list that
    // shrinks later.
    if (i < 0 || i >= static_cast<int>(Products.size())) return;
    if (engine::GameObject* o = Products[static_cast<size_t>(i)].get()) o->setActive(on);
}

void RocketAndShieldActive::start() {
    if (Products.empty()) return;
    startRoutine(chase());
}

engine::Routine RocketAndShieldActive::chase() {
    const int n = static_cast<int>(Products.size());
    for (;;) {
        currentCutSceneCamIndex = 0;
        lastCutSceneCamIndex = n - 1;
        co_await engine::waitSeconds(time);
        set(currentCutSceneCamIndex, true);
        set(lastCutSceneCamIndex, true);
        ++currentCutSceneCamIndex;
        --lastCutSceneCamIndex;
        co_await engine::waitSeconds(time);
        // With five objects the lit pairs are 0 and 4, 1 and 3, 2 alone, 3 and 1, 4 and 0.
        while (currentCutSceneCamIndex < n) {
            set(currentCutSceneCamIndex, true);
            set(currentCutSceneCamIndex - 1, false);
            set(lastCutSceneCamIndex, true);
            set(lastCutSceneCamIndex + 1, false);
            ++currentCutSceneCamIndex;
            --lastCutSceneCamIndex;
            co_await engine::waitSeconds(time);
        }
        set(currentCutSceneCamIndex - 1, false);
        set(lastCutSceneCamIndex + 1, false);
    }
}
