/*
 * Turns the vehicle's health into a stepped wear value and rewrites the paint's colour and gloss
 * only when that step changes.
 */
#include "game/vehicles/PaintWear.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "game/vehicles/HealthScript.h"

using namespace engine;

float PaintWear::wearAt(float healthFraction) {
    if (!(healthFraction == healthFraction)) return 0; // NaN: no reading, keep the paint clean
    const float worn = 1.0f - std::clamp(healthFraction, 0.0f, 1.0f);
    // Health 0.75 gives 2.5 steps, shown as 0.2; the 0.001 keeps a product rounded just under a
    // whole step from losing it.
    return std::floor(worn * kSteps + 0.001f) / kSteps;
}

void PaintWear::start() { health_ = gameObject().getComponent<HealthScript>(); }

void PaintWear::update() {
    const HealthScript* h = health_.get();
    if (!paint || !h || !(h->startingHealth > 0)) return;
    const float wear = wearAt(h->currentHealth / h->startingHealth);
    const int step = static_cast<int>(std::lround(wear * kSteps));
    if (step == shown_) return;
    shown_ = step;
    const float k = wear * maxWear;
    // With the defaults, no health gives k = 0.7 and red 1 - 0.58 * 0.7 = 0.594.
    paint->color = Color{1 + (grime.r - 1) * k, 1 + (grime.g - 1) * k, 1 + (grime.b - 1) * k, 1};
    paint->gloss = cleanGloss + (dirtyGloss - cleanGloss) * wear;
}
