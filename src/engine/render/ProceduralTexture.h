#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SkinTexture;

// Surface pictures painted in code (dirt, mud, concrete, asphalt, wood, metal, tyre rubber),
// each with a tangent-space normal map from its own height field. Pure functions of kind,
// seed and size, and tileable: every noise lattice wraps at the picture's edge.
class ProceduralTexture {
public:
    enum class Kind { PackedDirt, Mud, Concrete, Asphalt, Wood, Metal, Corrugated, TyreRubber, Count };
    struct Maps {
        std::shared_ptr<SkinTexture> albedo, normal;
    };

    // Data names: "packedDirt", "mud", "concrete", "asphalt", "wood", "metal", "corrugated",
    // "tyreRubber".
    static const char* name(Kind k);
    static bool parse(const std::string& name, Kind& out);

    // Smooth value noise in 0..1 on a lattice of `period` cells that repeats every `period`
    // units along x and y.
    static float valueNoise(float x, float y, int period, uint32_t seed);
    // Octaves of value noise, each twice the frequency and half the weight: 0..1.
    static float fbm(float x, float y, int period, int octaves, uint32_t seed);

    // The picture and its normal map, `size` rounded up to a power of two (8..1024).
    static Maps make(Kind kind, uint32_t seed, int size);
    // With `ragged`, alpha falls from the middle to a torn edge: a patch laid over the ground.
    static Maps make(Kind kind, uint32_t seed, int size, bool ragged);
    // The same, made once per process for each (kind, seed, size, ragged) and shared afterwards.
    static Maps shared(Kind kind, uint32_t seed, int size, bool ragged = false);
    // White with alpha falling smoothly from the middle to nothing at the rim: a pool of
    // lamp light on the ground. Shared per process.
    static std::shared_ptr<SkinTexture> glow(int size);
    // A normal map from a wrapping height field (size*size, row 0 first, heights in metres
    // of relief per texel): rgb = normal * 0.5 + 0.5, z out of the surface.
    static std::shared_ptr<SkinTexture> normalMap(const std::vector<float>& height, int size, float strength);

    static int powerOfTwo(int size);
};

} // namespace engine
