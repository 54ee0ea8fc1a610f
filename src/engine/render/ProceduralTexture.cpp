/*
 * Paints surface pictures from hashed noise, so the same kind, seed and size give the same texels
 * again. paint() fills a Canvas with colour and height for one kind; make() turns the colours into
 * an 8-bit albedo and hands the heights to normalMap(). A ragged picture also gets an alpha that
 * fades to nothing at its border. glow() builds a separate soft disc. glow() and shared() keep
 * what they made in maps behind their own mutexes, so repeated requests get the same textures
 * back.
 */
#include "engine/render/ProceduralTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/core/BitMix.h"
#include "engine/render/SkinTexture.h"

namespace engine {

namespace {

using Rgb = std::array<float, 3>;

// Hashes a lattice position and a seed into 32 bits. The products may overflow, which for unsigned
// values just wraps, and the seed makes separate patterns from the same position.
uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
    return mixBits(x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu);
}

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1 even for the largest hash.
float unit(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// The % of a negative number is negative or zero in C++, hence the second step: wrapIndex(-1, 8)
// gives (-1 + 8) % 8 = 7. `n` must be above zero.
int wrapIndex(int i, int n) { return ((i % n) + n) % n; }

// The slope is zero at 0 and at 1, so neighbouring noise cells meet without a visible crease.
float smooth(float t) { return t * t * (3 - 2 * t); }

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    // Lets callers pass a stretched noise value that leaves the range, as the dirt and mud colours
    // do.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Rgb scale(const Rgb& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }

// Distance (in cells) to the nearest of one random point per cell, and that point's own
// random number: stones and aggregate. The cells wrap every `period`.
std::pair<float, float> cells(float x, float y, int period, uint32_t seed) {
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    // The start value is larger than any real result: the point in the texel's own cell is at most
    // about 1.41 away.
    float best = 9, id = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            // The hash takes the wrapped cell but the position below the unwrapped one. With a
            // period of 64, cell 64 therefore has the same stone as cell 0, placed just past the
            // right edge, and stones continue across the seam.
            uint32_t h = hash3(static_cast<uint32_t>(wrapIndex(gx, period)), static_cast<uint32_t>(wrapIndex(gy, period)), seed);
            // Hashing again with 7 here and 13 below gives the y offset and the id their own
            // random numbers, apart from the x offset.
            float px = static_cast<float>(gx) + unit(h), py = static_cast<float>(gy) + unit(hash3(h, 7, seed));
            float d = std::hypot(px - x, py - y);
            if (d < best) {
                best = d;
                id = unit(hash3(h, 13, seed));
            }
        }
    return {best, id};
}

// One picture's colours and relief, filled texel by texel.
struct Canvas {
    // Side length in texels; both arrays are square and stored row by row, at y * n + x.
    int n;
    std::vector<Rgb> color;
    std::vector<float> height;
    explicit Canvas(int size) : n(size), color(static_cast<size_t>(size) * size), height(static_cast<size_t>(size) * size) {}
};

using F = ProceduralTexture;

// Works out each texel on its own from u and v, which run from 0 to 1 across the picture. `s` is
// the seed, and the constants added to it keep the separate noises of one kind from copying each
// other. Heights are in loose units that reliefStrength() later scales, so only their differences
// matter.
void paint(Canvas& c, F::Kind kind, uint32_t s) {
    const int n = c.n;
    const float fn = static_cast<float>(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sampled at texel centres, so u and v never reach 0 or 1 exactly.
            const float u = (static_cast<float>(x) + 0.5f) / fn, v = (static_cast<float>(y) + 0.5f) / fn;
            // Noise per texel from -0.5 up to 0.5, centred so that it roughens a tone without
            // shifting its average much.
            const float grain = unit(hash3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), s + 991)) - 0.5f;
            Rgb col{};
            float h = 0;
            switch (kind) {
            case F::Kind::PackedDirt: {
                // The coordinates run from 0 to 4 and the period is 4, so this noise meets itself
                // at opposite edges. Changing one number without the other would show a seam.
                float base = F::fbm(u * 4, v * 4, 4, 5, s);
                col = mix({0.34f, 0.26f, 0.18f}, {0.6f, 0.49f, 0.34f}, base * 1.4f - 0.2f);
                h = base * 3 + grain * 0.6f;
                // Gravel pressed into it: small, and close to the dirt's own tone.
                auto [d, id] = cells(u * 64, v * 64, 64, s + 5);
                // The id decides both whether a cell has a stone and how big it is: below 0.35
                // there is none, and at 0.8 the radius is 0.3 of a cell.
                float r = 0.1f + 0.25f * id;
                if (id > 0.35f && d < r) {
                    float k = 1 - d / r;
                    col = mix(col, scale({0.5f, 0.46f, 0.4f}, 0.7f + 0.4f * id), std::min(1.0f, k * 2) * 0.6f);
                    // k is 1 at the stone's centre and 0 at its rim; the square root makes a dome
                    // with steep sides rather than a cone.
                    h += std::sqrt(k) * 1.5f;
                }
                col = scale(col, 1 + grain * 0.12f);
                break;
            }
            case F::Kind::Mud: {
                float base = F::fbm(u * 3, v * 3, 3, 5, s);
                // Shifts the phase of the ruts below, so they bend instead of running straight.
                // Five whole waves fit across u, which lets the sine close at the edge.
                float warp = F::fbm(u * 2, v * 2, 2, 3, s + 17);
                // Ruts left by wheels, wavering along v.
                float rut = 0.5f + 0.5f * std::sin((u + warp * 0.25f) * 6.2831853f * 5);
                col = mix({0.17f, 0.12f, 0.08f}, {0.34f, 0.26f, 0.17f}, base * 1.2f - 0.1f);
                h = base * 2 + rut * 1.5f + grain * 0.3f;
                // Turns the high end of the noise into water: 0.55 and below is dry, 0.6 is 0.4
                // wet, and from 0.675 on it is fully wet.
                float wet = std::clamp((base - 0.55f) * 8, 0.0f, 1.0f);
                col = mix(col, {0.12f, 0.09f, 0.07f}, wet * 0.8f); // puddles: dark and flat
                // Blends toward one constant height, so a full puddle has no relief and its
                // normals point straight up.
                h = h * (1 - wet) + 1.2f * wet;
                col = scale(col, 1 + grain * 0.08f * (1 - wet));
                break;
            }
            case F::Kind::Concrete: {
                float stain = F::fbm(u * 3, v * 3, 3, 4, s);
                float fine = F::fbm(u * 32, v * 32, 32, 2, s + 3);
                float g = 0.5f + 0.16f * stain + 0.06f * fine + grain * 0.05f;
                col = {g, g * 0.99f, g * 0.96f};
                h = fine * 1.2f + grain * 0.4f;
                // Slab joints at the picture's edges and across its middle.
                float ju = std::min({u, 1 - u, std::fabs(u - 0.5f)}) * fn, jv = std::min({v, 1 - v, std::fabs(v - 0.5f)}) * fn;
                // Measured in texels, so joints keep their width at any picture size. The first
                // texel lies 0.5 from the edge and counts, the second lies 1.5 and does not, which
                // makes a joint two texels wide.
                float joint = std::min(ju, jv);
                if (joint < 1.5f) {
                    col = scale(col, 0.6f);
                    h -= 2.5f;
                }
                // Hairline cracks where a noise crosses its middle.
                float crack = std::fabs(F::fbm(u * 5, v * 5, 5, 4, s + 29) - 0.5f);
                if (crack < 0.006f) {
                    col = scale(col, 0.7f);
                    h -= 1.5f;
                }
                break;
            }
            case F::Kind::Asphalt: {
                float base = F::fbm(u * 4, v * 4, 4, 4, s);
                float g = 0.17f + 0.07f * base + grain * 0.05f;
                col = {g, g, g * 1.04f};
                h = base + grain * 0.8f;
                auto [d, id] = cells(u * 96, v * 96, 96, s + 41);
                // Unlike the dirt's gravel, every cell has a stone here, with a radius from 0.22
                // to 0.37 of a cell. It rises by a flat step, not a dome.
                if (d < 0.22f + 0.15f * id) {
                    float k = 0.3f + 0.4f * id;
                    col = mix(col, {0.5f, 0.49f, 0.47f}, k);
                    h += 1.0f;
                }
                break;
            }
            case F::Kind::Wood: {
                // Four planks across u, each its own offset and tone; grain runs along v.
                const int planks = 4;
                int p = std::min(planks - 1, static_cast<int>(u * planks));
                // Position within the plank from 0 to 1: u = 0.6 gives 2.4, so plank 2 at 0.4.
                float pu = u * planks - static_cast<float>(p);
                float tone = unit(hash3(static_cast<uint32_t>(p), 3, s));
                // The plank number goes into the seed, so the grain breaks off at each gap instead
                // of running on into the next plank.
                float warp = F::fbm(u * 4, v * 2, 4, 3, s + static_cast<uint32_t>(p) * 7);
                float rings = 0.5f + 0.5f * std::sin((pu * 9 + warp * 6 + tone * 10) * 6.2831853f * 0.5f);
                float fibre = F::fbm(u * 64, v * 4, 64, 2, s + 11);
                col = mix({0.42f, 0.28f, 0.15f}, {0.66f, 0.48f, 0.28f}, 0.25f + 0.45f * rings * (0.7f + 0.3f * fibre) + tone * 0.3f);
                h = rings * 1.2f + fibre * 0.8f;
                // Distance to the plank's side in texels: at 256 texels a plank is 64 wide, and
                // only the outermost texel on each side falls under 1.2 and becomes the gap.
                float edge = std::min(pu, 1 - pu) * fn / planks;
                if (edge < 1.2f) {
                    col = scale(col, 0.45f);
                    h -= 3;
                }
                break;
            }
            case F::Kind::Metal: {
                // Painted steel (the renderer's colour tints it): brushed streaks, dents, rust.
                float streak = F::fbm(u * 2, v * 48, 2, 3, s);
                float rust = F::fbm(u * 4, v * 4, 4, 5, s + 61);
                float g = 0.8f + 0.1f * streak + grain * 0.04f;
                col = {g, g, g};
                h = streak * 2 + grain * 0.5f + F::fbm(u * 8, v * 8, 8, 3, s + 5) * 2;
                // Rust starts where its noise passes 0.6 and covers the paint fully from about
                // 0.77 on.
                float r = std::clamp((rust - 0.6f) * 6, 0.0f, 1.0f);
                col = mix(col, {0.48f, 0.27f, 0.14f}, r);
                // Rust stands above the paint, and the grain term makes it rougher than the bare
                // streaks.
                h += r * (1.5f + grain * 2);
                break;
            }
            case F::Kind::Corrugated: {
                // Sheet steel: eight ridges across u, weathered like the plain metal.
                float ridge = 0.5f + 0.5f * std::sin(u * 6.2831853f * 8);
                float rust = F::fbm(u * 4, v * 4, 4, 5, s + 61);
                float streak = F::fbm(u * 16, v * 2, 16, 3, s);
                float g = 0.72f + 0.16f * ridge + 0.08f * streak + grain * 0.03f;
                col = {g, g, g};
                h = ridge * 5;
                // The last factor weakens the rust along v, from full strength near v = 0 to 0.6
                // near v = 1.
                float r = std::clamp((rust - 0.62f) * 5, 0.0f, 1.0f) * (0.6f + 0.4f * (1 - v));
                col = mix(col, {0.45f, 0.25f, 0.13f}, r);
                break;
            }
            case F::Kind::TyreRubber: {
                // u runs round the tyre, v across the tread: blocks between grooves, and
                // shoulders rounding off to the dark gap where the next tyre lies on it.
                float bu = std::fmod(u * 8, 1.0f);
                float g = 0.11f + 0.04f * F::fbm(u * 8, v * 8, 8, 3, s) + grain * 0.02f;
                col = {g, g, g * 1.05f};
                // 0 at the two shoulders and 1 in the middle of the tread. Texel centres keep v
                // inside the range, so the square root below never gets a negative number.
                float across = std::sin(v * 3.14159265f);
                h = std::sqrt(across) * 12;
                // Cross grooves take the first 14 % of each of the eight blocks but stop short of
                // the shoulders, at 0.3 from the middle; the second part is one groove running all
                // the way round.
                bool groove = (bu < 0.14f && std::fabs(v - 0.5f) < 0.3f) || std::fabs(v - 0.5f) < 0.04f;
                if (groove) {
                    col = scale(col, 0.6f);
                    h -= 1.5f;
                }
                // Darkens toward the shoulders: full tone from across = 0.625 on, falling to 0.35
                // of it at the edge.
                col = scale(col, 0.35f + 0.65f * std::min(1.0f, across * 1.6f));
                break;
            }
            case F::Kind::Count: break;
            }
            const size_t i = static_cast<size_t>(y) * n + x;
            c.color[i] = col;
            c.height[i] = h;
        }
}

// How strongly each kind's relief tilts its normals.
float reliefStrength(F::Kind k) {
    switch (k) {
    case F::Kind::Mud: return 0.6f;
    case F::Kind::Metal: return 0.4f;
    case F::Kind::Asphalt: return 0.5f;
    default: return 0.8f;
    }
}

// Clamps before rounding, so the cast cannot wrap. 0.5 becomes 128, which is how normalMap()
// stores a slope of zero.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

} // namespace

const char* ProceduralTexture::name(Kind k) {
    switch (k) {
    case Kind::PackedDirt: return "packedDirt";
    case Kind::Mud: return "mud";
    case Kind::Concrete: return "concrete";
    case Kind::Asphalt: return "asphalt";
    case Kind::Wood: return "wood";
    case Kind::Metal: return "metal";
    case Kind::Corrugated: return "corrugated";
    case Kind::TyreRubber: return "tyreRubber";
    case Kind::Count: break;
    }
    return "";
}

// Compares with name() itself, so both directions use one list of spellings. This needs the kinds
// numbered without gaps from 0 up to Count; on false `out` is untouched.
bool ProceduralTexture::parse(const std::string& text, Kind& out) {
    for (int i = 0; i < static_cast<int>(Kind::Count); ++i)
        if (text == name(static_cast<Kind>(i))) {
            out = static_cast<Kind>(i);
            return true;
        }
    return false;
}

// Blends the random values at the four lattice corners round the point, so the result stays
// between 0 and 1. The corners wrap every `period` cells, which makes the noise repeat there.
float ProceduralTexture::valueNoise(float x, float y, int period, uint32_t seed) {
    period = std::max(1, period);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    auto at = [&](int gx, int gy) {
        return unit(hash3(static_cast<uint32_t>(wrapIndex(gx, period)), static_cast<uint32_t>(wrapIndex(gy, period)), seed));
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float ProceduralTexture::fbm(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 0, amp = 1, freq = 1;
    for (int o = 0; o < std::max(1, octaves); ++o) {
        // The period grows with the frequency, so every octave repeats over the same stretch as
        // the first. The seed step keeps octaves from lining up.
        sum += amp * valueNoise(x * freq, y * freq, period * static_cast<int>(freq), seed + static_cast<uint32_t>(o) * 101u);
        weight += amp;
        amp *= 0.5f;
        freq *= 2;
    }
    // Dividing by the summed weights brings the result back to 0 to 1: three octaves add up to 1 +
    // 0.5 + 0.25 = 1.75.
    return sum / weight;
}

// Rounds up to a power of two from 8 to 1024: 0 gives 8, 100 gives 128 and 5000 gives 1024.
int ProceduralTexture::powerOfTwo(int size) {
    int p = 8;
    while (p < size && p < 1024) p *= 2;
    return p;
}

std::shared_ptr<SkinTexture> ProceduralTexture::normalMap(const std::vector<float>& height, int size, float strength) {
    auto t = std::make_shared<SkinTexture>();
    t->width = t->height = size;
    t->rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    // Heights too few for the size give a picture filled with 255 instead of a read past the end.
    if (size <= 0 || height.size() < static_cast<size_t>(size) * size) return t;
    // Neighbours wrap round the border, so the slopes at one edge take the opposite edge into
    // account.
    auto h = [&](int x, int y) { return height[static_cast<size_t>(wrapIndex(y, size)) * size + wrapIndex(x, size)]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // x follows +u, y follows +v (the row index); the surface faces +z.
            float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f * strength;
            float dy = (h(x, y + 1) - h(x, y - 1)) * 0.5f * strength;
            float len = std::sqrt(dx * dx + dy * dy + 1);
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // The normal leans away from the rise, hence the minus signs. Heights climbing 2 a
            // texel along x with a strength of 0.5 give dx = 1, a normal of about (-0.71, 0, 0.71)
            // and the bytes 37, 128, 218.
            p[0] = byte(-dx / len * 0.5f + 0.5f);
            p[1] = byte(-dy / len * 0.5f + 0.5f);
            p[2] = byte(1 / len * 0.5f + 0.5f);
        }
    return t;
}

ProceduralTexture::Maps ProceduralTexture::make(Kind kind, uint32_t seed, int size) { return make(kind, seed, size, false); }

ProceduralTexture::Maps ProceduralTexture::make(Kind kind, uint32_t seed, int size, bool ragged) {
    size = powerOfTwo(size);
    // A patch is stretched over many metres: its picture repeats four times each way inside
    // it, so its grain stays the size of the ground's.
    const int repeat = ragged && size >= 64 ? 4 : 1;
    // A ragged picture of 256 is painted as one tile of 64 and copied sixteen times; a plain one
    // is a single tile of full size.
    Canvas tile(size / repeat);
    paint(tile, kind, seed);
    Canvas c(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t from = static_cast<size_t>(y % tile.n) * tile.n + x % tile.n, to = static_cast<size_t>(y) * size + x;
            c.color[to] = tile.color[from];
            c.height[to] = tile.height[from];
        }
    Maps m;
    m.albedo = std::make_shared<SkinTexture>();
    m.albedo->width = m.albedo->height = size;
    m.albedo->rgba.resize(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < c.color.size(); ++i) {
        uint8_t* p = &m.albedo->rgba[i * 4];
        p[0] = byte(c.color[i][0]);
        p[1] = byte(c.color[i][1]);
        p[2] = byte(c.color[i][2]);
        p[3] = 255;
    }
    if (ragged) {
        const float fn = static_cast<float>(size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / fn * 2 - 1, v = (static_cast<float>(y) + 0.5f) / fn * 2 - 1;
                // Distance to the rim, torn by noise that fades out toward the rim, so the
                // alpha is zero all round the border and no seam can show.
                const float tear = fbm(u * 3 + 3, v * 3 + 3, 6, 4, seed + 77) - 0.5f;
                // 0 at the middle and 1 where the circle touches the picture's sides; the corners
                // lie beyond 1 and come out fully transparent.
                const float r = std::sqrt(u * u + v * v);
                const float rim = 1 - r + tear * 0.6f * std::clamp((1 - r) * 4, 0.0f, 1.0f);
                // Alpha rises from 0 at a rim of 0.04 to full at 0.24. At r = 0.9 with a tear of
                // 0.1 the rim is 0.1 + 0.06 * 0.4 = 0.124, which gives 0.42, or 107.
                m.albedo->rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = byte(std::clamp((rim - 0.04f) * 5, 0.0f, 1.0f));
            }
    }
    m.normal = normalMap(c.height, size, reliefStrength(kind));
    return m;
}

std::shared_ptr<SkinTexture> ProceduralTexture::glow(int size) {
    static std::mutex lock;
    static std::map<int, std::shared_ptr<SkinTexture>> made;
    std::lock_guard<std::mutex> hold(lock);
    size = powerOfTwo(size);
    // Looks up by the rounded size, so 100 and 128 share one picture. A new entry starts as null
    // and is filled below, still under the lock.
    auto& t = made[size];
    if (t) return t;
    t = std::make_shared<SkinTexture>();
    t->width = t->height = size;
    t->rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    const float fn = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / fn * 2 - 1, v = (static_cast<float>(y) + 0.5f) / fn * 2 - 1;
            const float k = std::clamp(1 - std::sqrt(u * u + v * v), 0.0f, 1.0f);
            // The colour stays white and only alpha carries the shape, eased so that the disc has
            // neither a peak nor a hard rim.
            t->rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = byte(k * k * (3 - 2 * k));
        }
    return t;
}

ProceduralTexture::Maps ProceduralTexture::shared(Kind kind, uint32_t seed, int size, bool ragged) {
    static std::mutex lock;
    static std::map<std::tuple<int, uint32_t, int, bool>, Maps> made;
    std::lock_guard<std::mutex> hold(lock);
    // The size is rounded as make() rounds it, so requests that would give the same picture share
    // one entry.
    auto key = std::make_tuple(static_cast<int>(kind), seed, powerOfTwo(size), ragged);
    auto it = made.find(key);
    // make() runs with the lock held: a second thread asking for the same maps waits and gets the
    // finished ones, but requests for other maps wait as well.
    if (it == made.end()) it = made.emplace(key, make(kind, seed, size, ragged)).first;
    // The returned Maps point at the cached textures, so a change made through them shows for
    // everyone who asked for the same key.
    return it->second;
}

} // namespace engine
