#include "content/HudPictures.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CanvasRenderer.h"

engine::PngImage HudPictures::damageVignette(int width, int height) {
    engine::PngImage img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A squarish ring (a superellipse), so the red hugs the edges and the corners.
            const float u = std::abs((static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2 - 1);
            const float v = std::abs((static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2 - 1);
            const float q = std::pow(std::pow(u, 4.0f) + std::pow(v, 4.0f), 0.25f);
            const float t = std::clamp((q - 0.7f) / (1.04f - 0.7f), 0.0f, 1.0f);
            const float a = t * t * (3 - 2 * t);
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            p[0] = static_cast<uint8_t>(200 + 40 * a); // a deeper red inside, brighter at the rim
            p[1] = 14;
            p[2] = 10;
            p[3] = static_cast<uint8_t>(std::lround(225 * a)); // the rim stays a tint, not a wall
        }
    return img;
}

void HudPictures::registerAll() {
    static const engine::PngImage vignette = damageVignette();
    engine::CanvasRenderer::setSpritePicture(kDamageVignette, vignette);
}
