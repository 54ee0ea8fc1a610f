/*
 * Shrinks an RGBA8 picture step by step, averaging blocks of the previous level until both sides
 * are 1. Each pass reads the level the pass before it wrote, and the first reads the caller's
 * pixels.
 */
#include "engine/render/MipChain.h"

#include <algorithm>

namespace engine {

std::vector<MipChain::Level> MipChain::build(const uint8_t* rgba, size_t bytes, int width, int height) {
    std::vector<Level> out;
    if (!rgba || width <= 0 || height <= 0 || bytes < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return out;
    const uint8_t* src = rgba;
    int w = width, h = height;
    while (w > 1 || h > 1) {
        Level l;
        l.width = std::max(1, w / 2);
        l.height = std::max(1, h / 2);
        l.rgba.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * 4);
        auto at = [&](int x, int y, int c) {
            return static_cast<unsigned>(src[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)]);
        };
        for (int y = 0; y < l.height; ++y) {
            // The clamp matters once a side is 1: both samples then read the same row.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < l.width; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                uint8_t* d = &l.rgba[(static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x)) * 4];
                // Adding 2 before dividing by 4 rounds to nearest: a sum of 7 gives 2, not 1.
                for (int c = 0; c < 4; ++c)
                    d[c] = static_cast<uint8_t>((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4);
            }
        }
        out.push_back(std::move(l));
        // Stays valid when `out` grows, because moving a Level keeps its pixel buffer.
        src = out.back().rgba.data();
        w = out.back().width;
        h = out.back().height;
    }
    return out;
}

} // namespace engine
