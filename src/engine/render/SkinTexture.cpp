/*
 * Fills RGBA buffers for vehicle bodies pixel by pixel from a base colour and a skin index.
 * paint() lays a scheme out over a wrapped body, while make() draws a simple square pattern; both
 * take the body colour from tint() and the marking colour from contrast(). In paint() later layers
 * cover earlier ones: pattern, number, sill and door line, rust, then the trim and glass columns.
 * Noise is hashed from position and seed, so equal input gives equal pixels.
 */
#include "engine/render/SkinTexture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/BitMix.h"

namespace engine {

namespace {

// The second modulo is needed because % keeps the sign in C++: -1 gives -1, then 4 after adding 5,
// while 7 gives 2.
int wrap(int i) { return ((i % SkinTexture::kSkinsPerVehicle) + SkinTexture::kSkinsPerVehicle) % SkinTexture::kSkinsPerVehicle; }

// Rotates the hue by `turns` (0..1) keeping lightness, through the YIQ plane.
Color hueShift(const Color& c, float turns) {
    float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    float i = 0.596f * c.r - 0.274f * c.g - 0.322f * c.b;
    float q = 0.211f * c.r - 0.523f * c.g + 0.312f * c.b;
    // Only the two chroma parts i and q are rotated; y is left as it was. The clamp below can
    // still shift the lightness of strong colours whose rotated channels leave 0..1.
    float a = turns * 6.2831853f, ca = std::cos(a), sa = std::sin(a);
    float i2 = i * ca - q * sa, q2 = i * sa + q * ca;
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp01(y + 0.956f * i2 + 0.621f * q2), clamp01(y - 0.272f * i2 - 0.647f * q2),
            clamp01(y - 1.106f * i2 + 1.703f * q2), c.a};
}

// Picks a near-black or near-white marking by luma: yellow (1, 1, 0) has 0.886 and gets the dark
// one, red (1, 0, 0) has 0.299 and gets the light one.
Color contrast(const Color& c) {
    float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return y > 0.55f ? Color{0.08f, 0.08f, 0.1f, 1} : Color{0.95f, 0.95f, 0.92f, 1};
}

uint32_t mix(uint32_t h) { return engine::mixBits(h); }

// Smooth value noise in 0..1 on a grid of `cells` per unit, wrapping.
float noise(float u, float v, int cells, uint32_t seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        // Grid indices wrap, so with 12 cells column 12 reuses column 0 and the pattern meets
        // itself at the texture's edge. cells must be above zero.
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        return static_cast<float>(mix(seed * 0x9e3779b9U + static_cast<uint32_t>(i) * 73856093U +
                                      static_cast<uint32_t>(j) * 19349663U) &
                                  0xffff) /
               65535.0f;
    };
    // Smoothstep weights have zero slope at the grid points, which avoids visible creases between
    // cells.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

Color blend(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Digits three cells wide and five high, top row first, one bit per cell.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

bool digitCell(int digit, int cx, int cy) { // cy 0 is the top row
    if (cx < 0 || cx > 2 || cy < 0 || cy > 4) return false;
    // Bit 14 is the top left cell and bit 0 the bottom right. Only cx and cy are range-checked, so
    // digit must be 0..9; paint() ensures that by holding the number to 0..99.
    return (kDigits[digit] >> (14 - (cy * 3 + cx))) & 1;
}

// Whether a point of the door roundel (x to the reader's right, y up, in roundel radii)
// is ink of the number.
bool numberInk(int number, float x, float y) {
    const int tens = number / 10, ones = number % 10;
    const float cell = 0.22f;
    const int digits = tens > 0 ? 2 : 1;
    // One digit is 3 cells wide (0.66 radii), two are 7 with the gap between them (1.54).
    const float width = (digits * 3 + (digits - 1)) * cell;
    const float gx = (x + width * 0.5f) / cell, gy = (2.5f * cell - y) / cell;
    // Tested before the casts, which truncate toward zero and would turn -0.4 into column 0.
    if (gx < 0 || gy < 0) return false;
    const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
    if (digits == 1) return digitCell(ones, cx, cy);
    if (cx < 3) return digitCell(tens, cx, cy);
    // Column 3 is the gap: it becomes -1 here, which digitCell() reports as empty.
    return digitCell(ones, cx - 4, cy);
}

} // namespace

std::shared_ptr<SkinTexture> SkinTexture::paint(const Scheme& sc, int size) {
    auto t = std::make_shared<SkinTexture>();
    size = std::max(16, size);
    t->width = t->height = size;
    t->rgba.resize(static_cast<size_t>(size) * size * 4);
    const int s = wrap(sc.skin);
    const Color body = tint(sc.base, s), mark = contrast(body);
    const Color second = s == 3 ? blend(hueShift(body, 0.5f), mark, 0.35f) : mark;
    const Color rustDark{0.32f, 0.16f, 0.08f, 1}, rustLight{0.62f, 0.3f, 0.12f, 1}, metal{0.35f, 0.33f, 0.3f, 1};
    const int number = std::clamp(sc.number, 0, 99);
    // sideH is a divisor below, so sideHigh must be greater than sideLow.
    const float lo = sc.sideLow, hi = sc.sideHigh, sideH = hi - lo;
    const float ringR = sideH * 0.36f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // Height up a side (0 sill .. 1 shoulder) and across the top (-1 right .. 1 left).
            const bool right = u >= lo && u <= hi, left = u >= 1 - hi && u <= 1 - lo;
            // With the default sides, u = 0.2 on the right and its mirror 0.8 on the left both
            // give 0.25. Off the sides it is -1, so the up >= 0 tests below select side pixels
            // only.
            const float up = right ? (u - lo) / sideH : left ? (1 - lo - u) / sideH : -1;
            const bool top = u > hi && u < 1 - hi;
            Color c = body;
            switch (s) {
            case 1:
                if (top && std::fabs(u - 0.5f) < 0.045f) c = mark;
                break;
            case 2:
                if (top && std::fabs(std::fabs(u - 0.5f) - 0.05f) < 0.014f) c = mark;
                break;
            case 3:
                if (up >= 0 && up < 0.45f) c = second;
                if (up >= 0.45f && up < 0.62f) {
                    // The belt is 0.17 high, which makes two rows of checks, with 40 columns along
                    // the length.
                    const int cu = static_cast<int>(std::floor((up - 0.45f) / 0.085f));
                    const int cv = static_cast<int>(std::floor(v * 40));
                    c = ((cu + cv) & 1) ? mark : body;
                }
                break;
            case 4: {
                // Three repeats along the length, each a wide band and a thin one. The up term
                // slants them on the sides; over the top they run straight across.
                const float along = v * 3.0f + (up >= 0 ? up * 0.6f : 0);
                const float f = along - std::floor(along);
                if (f < 0.22f || (f > 0.3f && f < 0.36f)) c = mark;
                break;
            }
            default: break;
            }
            // The racing number in a roundel on each front door.
            if (s != 0 && s != 3 && up >= 0) {
                // Both offsets are in roundel radii; multiplying by sideH turns up back into u
                // units, so the roundel is a true circle in the square texture.
                const float dv = (v - 0.52f) / ringR, du = (up - 0.5f) * sideH / ringR;
                const float rr = dv * dv + du * du;
                if (rr < 1) {
                    // Read from outside: the right side reads rear to front, the left front to rear.
                    const float rx = right ? dv : -dv;
                    // Dividing by 0.8 shrinks the number: two digits reach 0.616 radii sideways
                    // and 0.44 up, which stays inside the rim.
                    c = numberInk(number, rx / 0.8f, du / 0.8f) ? Color{0.06f, 0.06f, 0.07f, 1}
                                                                : Color{0.95f, 0.95f, 0.92f, 1};
                    // The rim turns dark when mark would vanish against the near-white disc. The
                    // comparison relies on contrast() returning exactly these literals, so change
                    // them together.
                    if (rr > 0.85f) c = mark == Color{0.95f, 0.95f, 0.92f, 1} ? Color{0.06f, 0.06f, 0.07f, 1} : mark;
                }
            }
            // A dark sill along the bottom of each side, and a faint door shut line.
            if (up >= 0 && up < 0.06f) c = blend(c, Color{0.05f, 0.05f, 0.05f, 1}, 0.7f);
            if (up >= 0.08f && up < 0.9f && std::fabs(v - 0.66f) < 0.004f) c = blend(c, Color{0, 0, 0, 1}, 0.35f);
            if (s == 0 && sc.rust > 0) {
                // Rust eats from the sills up and in patches elsewhere.
                const float n = noise(u, v, 12, sc.seed) * 0.65f + noise(u, v, 29, sc.seed + 7) * 0.35f;
                const float low = up >= 0 ? (1 - up) * 0.35f : 0.05f;
                // At rust 1 the threshold is 0.45, so a shoulder pixel needs n above 0.45 but one
                // at the sill only above 0.1. At rust 0.5 the sill needs more than 0.55.
                const float amount = n + low * sc.rust - (1.0f - sc.rust * 0.55f);
                if (amount > 0) {
                    const Color r = blend(rustLight, rustDark, noise(u, v, 53, sc.seed + 3));
                    // The factor 9 reaches full cover at about 0.111, just before bare metal
                    // starts at 0.12, so metal never mixes with paint.
                    c = blend(c, amount > 0.12f ? metal : r, std::min(1.0f, amount * 9));
                }
            }
            // Comes last so that no pattern or rust reaches these columns. With both ends 0
            // neither test passes, as u is taken at pixel centres and is above 0.
            if (u < sc.trimEnd) c = sc.trim;
            else if (u < sc.glassEnd) c = sc.glass;
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // Clamped because scheme colours may lie outside 0..1, and the cast to a byte would
            // wrap.
            p[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = 255;
        }
    return t;
}

Color SkinTexture::tint(const Color& base, int skinIndex) {
    int s = wrap(skinIndex);
    if (s == 0) return base;
    // Grey bases have no hue to turn, so they are lightened or darkened instead.
    float spread = std::max({base.r, base.g, base.b}) - std::min({base.r, base.g, base.b});
    if (spread < 0.1f) {
        // k runs from 0.75 for skin 1 to 1.65 for skin 4, with a little red and more blue added.
        // Grey 0.5 as skin 1 becomes (0.425, 0.375, 0.455).
        float k = 0.45f + 0.3f * static_cast<float>(s);
        return {std::min(1.0f, base.r * k + 0.05f * s), std::min(1.0f, base.g * k), std::min(1.0f, base.b * k + 0.08f * s), base.a};
    }
    // Steps of a fifth of a turn put skins 1 to 4 at 72, 144, 216 and 288 degrees from the base
    // hue.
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
            // u + v spans eight bands of alternating colour. Crossing the whole texture in u or v
            // moves four bands, an even number, so the pattern tiles without a seam.
            case 4: m = static_cast<int>((u + v) * 4) % 2 == 0; break;
            default: break;
            }
            const Color& c = m ? mark : paint;
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // Channels are not clamped here, so the base must already lie in 0..1.
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = 255;
        }
    return t;
}

} // namespace engine
