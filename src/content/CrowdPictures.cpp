/*
 * Paints the audience's textures pixel by pixel into RGBA byte buffers. Each picture starts as a
 * filled Canvas, shapes are laid over it with later ones covering earlier ones, and the finished
 * texture is handed out as a shared pointer. Row 0 is the top of a picture as drawn here.
 */
#include "content/CrowdPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/BitMix.h"
#include "engine/render/SkinTexture.h"

using engine::SkinTexture;

namespace {

using Rgb = CrowdPictures::Rgb;

struct Canvas {
    std::shared_ptr<SkinTexture> t;
    Canvas(int w, int h, const Rgb& fill, float alpha) : t(std::make_shared<SkinTexture>()) {
        t->width = w;
        t->height = h;
        t->rgba.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) put(x, y, fill, alpha);
    }
    // The shapes all end here, so clipping in this one place lets figures run over the edge.
    // Pixels are replaced, not blended, and alpha defaults to 1, so shapes on a clear canvas come
    // out solid. Channels are clamped and rounded: 0.5 becomes 128.
    void put(int x, int y, const Rgb& c, float a = 1) {
        if (x < 0 || y < 0 || x >= t->width || y >= t->height) return;
        uint8_t* p = &t->rgba[(static_cast<size_t>(y) * t->width + x) * 4];
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::clamp(c[static_cast<size_t>(i)], 0.0f, 1.0f) * 255 + 0.5f);
        p[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f);
    }
    void rect(int x0, int y0, int x1, int y1, const Rgb& c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c);
    }
    // A pixel is painted when its centre lies within the radius. The loop box has a spare pixel on
    // each side because the casts cut toward zero.
    void disc(float cx, float cy, float r, const Rgb& c) {
        for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r) put(x, y, c);
    }
    // A thick line from (x0, y0) to (x1, y1).
    void line(float x0, float y0, float x1, float y1, float w, const Rgb& c) {
        // Places the discs at most half a pixel apart along the longer axis. The + 1 keeps steps
        // at 1 or more, so a line of zero length does not divide by zero below.
        const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 2) + 1;
        for (int i = 0; i <= steps; ++i) {
            float s = static_cast<float>(i) / static_cast<float>(steps);
            disc(x0 + (x1 - x0) * s, y0 + (y1 - y0) * s, w * 0.5f, c);
        }
    }
};

// A small fixed hash: the same fan gets the same shirt and skin in every frame.
uint32_t hash(uint32_t x) { return engine::mixBits(x); }

// The crowd picks from these with a modulo of 4, so changing the number of entries means changing
// that modulo too.
const Rgb kSkins[] = {{0.96f, 0.8f, 0.66f}, {0.85f, 0.64f, 0.47f}, {0.62f, 0.44f, 0.3f}, {0.42f, 0.29f, 0.2f}};

} // namespace

std::shared_ptr<SkinTexture> CrowdPictures::crowd(const std::vector<Rgb>& palette, int frame, int frames) {
    constexpr int kW = 128, kH = 64, kFans = 8;
    Canvas c(kW, kH, {0.3f, 0.33f, 0.42f}, 1);
    c.rect(0, kH - 12, kW, kH, {0.55f, 0.57f, 0.62f}); // the seat row's front
    const int n = std::max(1, frames);
    const size_t colours = std::max<size_t>(1, palette.size());
    for (int i = 0; i < kFans; ++i) {
        const uint32_t h = hash(static_cast<uint32_t>(i) * 2654435761U + 17);
        const Rgb shirt = palette.empty() ? Rgb{0.8f, 0.2f, 0.2f} : palette[h % colours];
        const Rgb& skin = kSkins[(h >> 8) % 4];
        // With 2 frames, frame 0 raises fans 0, 2, 4 and 6 and frame 1 the others; a single frame
        // leaves them all seated.
        const bool up = n > 1 && (i + frame) % n == 0;
        const float cx = (static_cast<float>(i) + 0.5f) * kW / kFans + static_cast<float>((h >> 12) % 5) - 2;
        const float lift = up ? 7.0f : 0.0f;
        const float shoulders = 36 - lift;
        c.rect(static_cast<int>(cx - 5), static_cast<int>(shoulders), static_cast<int>(cx + 6), kH - 10, shirt);
        c.disc(cx + 0.5f, shoulders - 6, 5, skin);
        if (up) {
            c.line(cx - 5, shoulders + 1, cx - 9, shoulders - 16, 3, shirt);
            c.line(cx + 6, shoulders + 1, cx + 10, shoulders - 16, 3, shirt);
            c.disc(cx - 9, shoulders - 17, 2, skin);
            c.disc(cx + 10, shoulders - 17, 2, skin);
        }
    }
    return c.t;
}

std::shared_ptr<SkinTexture> CrowdPictures::cheer(const Rgb& shirt, int frame, int frames) {
    constexpr int kS = 64;
    Canvas c(kS, kS, {0, 0, 0}, 0);
    // The frames share out one full turn, so the last leads back to the first. With 4 frames the
    // swing ang below is 0, 0.6, 0 and -0.6.
    const float phase = 6.2831853f * static_cast<float>(frame) / static_cast<float>(std::max(1, frames));
    const Rgb skin = kSkins[1];
    const Rgb pants{0.15f, 0.17f, 0.3f};
    c.rect(26, 34, 38, 52, shirt);                 // body
    c.rect(27, 52, 31, 63, pants);                 // legs
    c.rect(33, 52, 37, 63, pants);
    c.disc(32, 28, 6, skin);                       // head
    c.line(27, 36, 20, 46, 3, shirt);              // the other arm, on the hip
    // The flag arm sweeps side to side over the head.
    const float ang = 0.6f * std::sin(phase);
    // The hand moves on an ellipse around the shoulder at (38, 36), with 0.5 + ang as the angle
    // from straight up. At ang = 0 it is at about (44.7, 20.2).
    const float hx = 38 + 14 * std::sin(0.5f + ang), hy = 36 - 18 * std::cos(0.5f + ang);
    c.line(37, 36, hx, hy, 3, shirt);
    c.line(hx, hy + 4, hx, hy - 16, 1.5f, {0.9f, 0.9f, 0.9f}); // pole
    const float wave = 3 * std::sin(phase * 2);
    for (int k = 0; k < 14; ++k) {
        float fx = hx + static_cast<float>(k);
        float fy = hy - 16 + wave * static_cast<float>(k) / 14.0f;
        c.line(fx, fy, fx, fy + 8, 1.2f, k % 6 < 3 ? shirt : Rgb{1, 1, 1});
    }
    return c.t;
}

std::shared_ptr<SkinTexture> CrowdPictures::banner(const Rgb& a, const Rgb& b) {
    constexpr int kW = 64, kH = 16;
    Canvas c(kW, kH, a, 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The pattern repeats every 16 pixels and the width holds four repeats, so the ends
            // meet without a seam when it scrolls. The distance from the middle row shifts each
            // row, which bends the stripes: at y = 8 one covers x 0 to 5, at y = 0 it covers 8 to
            // 13.
            int d = (x + std::abs(y - kH / 2)) % 16;
            if (d < 6) c.put(x, y, b);
        }
    c.rect(0, 0, kW, 1, {0.1f, 0.1f, 0.1f});
    c.rect(0, kH - 1, kW, kH, {0.1f, 0.1f, 0.1f});
    return c.t;
}

std::shared_ptr<SkinTexture> CrowdPictures::sign(const Rgb& a, const Rgb& b) {
    constexpr int kS = 64;
    Canvas c(kS, kS, a, 1);
    c.disc(32, 32, 27, b);
    c.disc(32, 32, 21, a);
    for (int k = 0; k < 5; ++k) {
        // The quarter turn taken off points the first arm up. Arms reach 17 + 3 = 20 pixels from
        // the centre, just short of the ring's inner radius of 21.
        float t = 6.2831853f * static_cast<float>(k) / 5.0f - 1.5708f;
        c.line(32, 32, 32 + 17 * std::cos(t), 32 + 17 * std::sin(t), 6, b);
    }
    return c.t;
}
