/*
 * Shows the exhaust effects for any nonzero value, negative ones included, and hides them at zero.
 */
#include "game/weapons/ExhaustController.h"

#include "engine/render/ParticleSystem.h"

void ExhaustController::VisualizeExhaustAir(float value) {
    if (Exhaust.empty()) return;
    if (value != 0) {
        engine::ParticleSystem* first = Exhaust.front().get();
        // The first effect stands for the whole list, which saves switching on effects already
        // shown.
        if (first && first->gameObject().activeSelf()) return;
        for (auto& e : Exhaust)
            if (auto* p = e.get()) p->gameObject().setActive(true);
        return;
    }
    for (auto& e : Exhaust)
        if (auto* p = e.get()) p->gameObject().setActive(false);
}
