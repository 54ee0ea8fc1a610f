#pragma once
#include <array>
#include <memory>
#include <vector>

namespace engine {
class SkinTexture;
}

// The pictures of the audience, painted in code: crowd frames for the stands, the cheering
// fan's flip-book, banner and sign faces. Pure functions of their arguments (no game random).
struct CrowdPictures {
    using Rgb = std::array<float, 3>;

    // Frame `frame` of `frames` of a strip of seated fans in the palette's shirts; fans take
    // turns jumping with their arms up, so consecutive frames differ.
    static std::shared_ptr<engine::SkinTexture> crowd(const std::vector<Rgb>& palette, int frame, int frames);
    // A fan waving a flag, the arm at frame's point of the wave; clear around it.
    static std::shared_ptr<engine::SkinTexture> cheer(const Rgb& shirt, int frame, int frames);
    // Chevrons in two colours, made to scroll sideways.
    static std::shared_ptr<engine::SkinTexture> banner(const Rgb& a, const Rgb& b);
    // A bold ring-and-star face for a spinning sign.
    static std::shared_ptr<engine::SkinTexture> sign(const Rgb& a, const Rgb& b);
};
