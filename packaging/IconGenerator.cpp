// Draws the game's 256x256 application icon and writes it as a PNG: two cars meeting head on
// in a sandy arena, with sparks where they hit. Drawn by code at build time so the icon needs
// no art files and any size can be made from the same shapes.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba over(Rgba dst, Rgba src) {
    const float a = src.a + dst.a * (1 - src.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

// Signed distance to a rounded box of half size (hx, hy) and corner radius r, centred at 0.
float roundedBox(float x, float y, float hx, float hy, float r) {
    const float qx = std::fabs(x) - hx + r, qy = std::fabs(y) - hy + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A car seen from above, nose towards +x, in its own frame.
Rgba car(float x, float y, Rgba body) {
    Rgba c{0, 0, 0, 0};
    if (roundedBox(x, y, 46, 27, 12) < 0) c = over(c, body);
    // Wheels stick out at the corners.
    for (float wx : {-28.0f, 28.0f})
        for (float wy : {-27.0f, 27.0f})
            if (roundedBox(x - wx, y - wy, 10, 5, 3) < 0) c = over(c, {0.08f, 0.08f, 0.09f, 1});
    if (roundedBox(x - 12, y, 9, 20, 5) < 0) c = over(c, {0.55f, 0.78f, 0.92f, 1}); // windscreen
    if (roundedBox(x + 16, y, 14, 19, 5) < 0) c = over(c, {body.r * 0.7f, body.g * 0.7f, body.b * 0.7f, 1}); // roof
    if (roundedBox(x - 40, y, 3, 20, 2) < 0) c = over(c, {0.95f, 0.95f, 0.75f, 1}); // bumper
    return c;
}

Rgba carAt(float x, float y, float cx, float cy, float angleDeg, Rgba body) {
    const float a = angleDeg * 3.14159265f / 180, dx = x - cx, dy = y - cy;
    // Into the car's frame, nose towards its heading.
    const float lx = dx * std::cos(a) + dy * std::sin(a), ly = -dx * std::sin(a) + dy * std::cos(a);
    return car(lx, ly, body);
}

Rgba pixel(float x, float y) {
    const float size = 256, c = size / 2;
    Rgba out{0, 0, 0, 0};
    // Tile: a dark rounded square, lighter towards the middle.
    if (roundedBox(x - c, y - c, 124, 124, 40) < 0) {
        const float d = std::hypot(x - c, y - c) / 180;
        out = {0.16f - 0.08f * d, 0.18f - 0.08f * d, 0.22f - 0.08f * d, 1};
    }
    // Arena floor with its fence.
    const float e = std::hypot((x - c) / 104, (y - c - 6) / 86);
    if (e < 1) out = over(out, e > 0.93f ? Rgba{0.62f, 0.45f, 0.26f, 1} : Rgba{0.86f, 0.72f, 0.48f, 1});
    // Sparks: a star burst where the noses meet.
    const float sx = x - c, sy = y - c + 2, r = std::hypot(sx, sy), t = std::atan2(sy, sx);
    const float star = 14 + 16 * std::pow(std::fabs(std::cos(t * 4)), 6.0f);
    if (r < star) out = over(out, {1.0f, 0.78f - 0.3f * r / star, 0.15f, 1});
    out = over(out, carAt(x, y, c - 54, c + 18, -20, {0.85f, 0.16f, 0.12f, 1}));  // red, from the left
    out = over(out, carAt(x, y, c + 54, c - 14, 200, {0.15f, 0.38f, 0.85f, 1})); // blue, from the right
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    const int size = 256, ss = 4; // 4x4 samples a pixel for smooth edges
    std::vector<png_byte> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    Rgba p = pixel(x + (i + 0.5f) / ss, y + (j + 0.5f) / ss);
                    r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
                }
            png_byte* px = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            auto byte = [](float v) { return static_cast<png_byte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            px[0] = byte(a > 0 ? r / a : 0);
            px[1] = byte(a > 0 ? g / a : 0);
            px[2] = byte(a > 0 ? b / a : 0);
            px[3] = byte(a / (ss * ss));
        }

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "%s: cannot write the PNG\n", argv[1]);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(argv[1]);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}
