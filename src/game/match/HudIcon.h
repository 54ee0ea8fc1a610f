#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/CanvasDraw.h"
#include "engine/ui/Color.h"

// A small picture drawn in code inside its canvas element's rectangle, over the canvas: the
// HUD's gun, rocket, shield, flag, coin and health marks. No picture files: a few plain
// shapes each, so it scales with the window and reads at any size.
class HudIcon : public engine::Component {
    DERBY_COMPONENT(HudIcon)
public:
    enum class Kind { Gun, Rocket, Shield, Flag, Coin, Health, Pause, Respawn };
    Kind kind = Kind::Gun;
    engine::Color color = engine::Color::white();
    // When set, the icon is the reward this image names: its sprite `rocketSprite` gives
    // the rocket, `shieldSprite` the shield, anything else the gun.
    engine::Ref<engine::Image> showsSpriteOf;
    std::string rocketSprite = "rocket", shieldSprite = "shield";

    void onGui() override;
    // The shapes of an icon filling `box` (window pixels), in drawing order.
    static std::vector<engine::CanvasDraw::Item> shapes(Kind kind, const engine::ScreenRect& box,
                                                        const engine::Color& color);
};
