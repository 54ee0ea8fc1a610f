#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The smaller pictures of an RGBA8 texture, each half the one before (2x2 boxes averaged;
// a side already 1 wide stays 1), down to 1x1. Built here rather than by glGenerateMipmap: on Mesa's
// software renderer a texture whose levels the driver drew itself makes every later frame
// wait, at the first draw that samples it, for the rasterizer to finish.
class MipChain {
public:
    struct Level {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    // Levels 1.. of a width x height picture (level 0 is the picture itself); none for 1x1
    // or for a picture shorter than width * height * 4 bytes.
    static std::vector<Level> build(const uint8_t* rgba, size_t bytes, int width, int height);
};

} // namespace engine
