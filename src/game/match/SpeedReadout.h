#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class GamePlayHud;

// The HUD's speed: the player's vehicle's speed in km/h as a number, and a bar filled to the
// share of its top speed. Reads the car's last physics step only; it never touches the car.
class SpeedReadout : public engine::Component {
    DERBY_COMPONENT(SpeedReadout)
public:
    engine::Ref<GamePlayHud> hud; // whose Player is the vehicle shown
    engine::Ref<engine::Text> SpeedText;
    engine::Ref<engine::Image> SpeedBar;

    void update() override;
    // The number shown for a speed in km/h: whole, never negative.
    static std::string speedText(float kmh);
};
