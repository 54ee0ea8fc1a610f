#include "engine/render/SkinTexture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int wrap(int i) { return ((i % SkinTexture::kSkinsPerVehicle) + SkinTexture::kSkinsPerVehicle) % SkinTexture::kSkinsPerVehicle; }

// Rotates the hue by `turns` (0..1) keeping lightness, through the YIQ plane.
Color hueShift(const Color& c, float turns) {
    float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    float i = 0.596f * c.r - 0.274f * c.g - 0.322f * c.b;
    float q = 0.211f * c.r - 0.523f * c.g + 0.312f * c.b;
    float a = turns * 6.2831853f, ca = std::cos(a), sa = std::sin(a);
    float i2 = i * ca - q * sa, q2 = i * sa + q * ca;
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp01(y + 0.956f * i2 + 0.621f * q2), clamp01(y - 0.272f * i2 - 0.647f * q2),
            clamp01(y - 1.106f * i2 + 1.703f * q2), c.a};
}

Color contrast(const Color& c) {
    float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return y > 0.55f ? Color{0.08f, 0.08f, 0.1f, 1} : Color{0.95f, 0.95f, 0.92f, 1};
}

} // namespace

Color SkinTexture::tint(const Color& base, int skinIndex) {
    int s = wrap(skinIndex);
    if (s == 0) return base;
    // Grey bases have no hue to turn, so they are lightened or darkened instead.
    float spread = std::max({base.r, base.g, base.b}) - std::min({base.r, base.g, base.b});
    if (spread < 0.1f) {
        float k = 0.45f + 0.3f * static_cast<float>(s);
        return {std::min(1.0f, base.r * k + 0.05f * s), std::min(1.0f, base.g * k), std::min(1.0f, base.b * k + 0.08f * s), base.a};
    }
    return hueShift(base, 0.2f * static_cast<float>(s));
}

std::shared_ptr<SkinTexture> SkinTexture::make(const Color& base, int skinIndex, int size) {
    auto t = std::make_shared<SkinTexture>();
    size = std::max(8, size);
    t->width = t->height = size;
    t->rgba.resize(static_cast<size_t>(size) * size * 4);
    int s = wrap(skinIndex);
    Color paint = tint(base, s), mark = contrast(paint);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            bool m = false;
            switch (s) {
            case 1: m = std::fabs(u - 0.5f) < 0.12f; break;
            case 2: m = std::fabs(u - 0.35f) < 0.06f || std::fabs(u - 0.65f) < 0.06f; break;
            case 3: m = ((static_cast<int>(u * 4) + static_cast<int>(v * 4)) & 1) != 0; break;
            case 4: m = static_cast<int>((u + v) * 4) % 2 == 0; break;
            default: break;
            }
            const Color& c = m ? mark : paint;
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = 255;
        }
    return t;
}

} // namespace engine
