#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A picture decoded from PNG bytes (libpng) into 8-bit RGBA, for pictures that come from
// outside (downloads, caches). The size is checked against the caps before any pixel is
// decoded, so a small file that claims a huge picture is refused without the memory.
struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows top first

    static constexpr int kMaxSide = 4096;
    static constexpr size_t kMaxPixels = 4u << 20;
    // False (with `error` saying why) for anything that is not a whole, sane PNG.
    static bool decode(const std::string& bytes, PngImage& out, std::string* error = nullptr, int maxSide = kMaxSide,
                       size_t maxPixels = kMaxPixels);
};

} // namespace engine
