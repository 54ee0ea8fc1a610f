/*
 * Follows the HUD to its player's vehicle every update and shows that vehicle's speed; with no
 * HUD, player or vehicle the number reads 0 and the bar is empty.
 */
#include "game/match/SpeedReadout.h"

#include <algorithm>
#include <cmath>

#include "engine/vehicle/VehicleController.h"
#include "game/match/GamePlayHud.h"

std::string SpeedReadout::speedText(float kmh) {
    // NaN would pass through the clamp and leave lround without a usable result. Infinity also
    // becomes 0 here, not 999.
    if (!std::isfinite(kmh)) kmh = 0;
    return std::to_string(static_cast<int>(std::lround(std::clamp(kmh, 0.0f, 999.0f))));
}

void SpeedReadout::update() {
    const GamePlayHud* h = hud.get();
    engine::GameObject* player = h ? h->Player.get() : nullptr;
    const auto* car = player ? player->getComponentInChildren<engine::VehicleController>() : nullptr;
    const float kmh = car ? car->speed : 0.0f;
    if (engine::Text* t = SpeedText.get()) t->text = speedText(kmh);
    // The bar is a share of the top speed: 60 of 120 km/h fills half. A top speed of zero gives an
    // empty bar instead of a division by zero.
    if (engine::Image* bar = SpeedBar.get())
        bar->fillAmount = car && car->maxSpeed > 0 ? std::clamp(kmh / car->maxSpeed, 0.0f, 1.0f) : 0.0f;
}
