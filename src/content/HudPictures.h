#pragma once
#include "engine/render/PngImage.h"

// The HUD's pictures, painted in code: the damage vignette, red at the window's edges and
// clear in its middle, so damage never hides the road or the HUD's words.
struct HudPictures {
    static constexpr const char* kDamageVignette = "hud-damage-vignette";
    static engine::PngImage damageVignette(int width = 160, int height = 90);
    // Hands the pictures to the canvas renderer by sprite name (uploaded with a window).
    static void registerAll();
};
