#pragma once
#include <cstdint>
#include <string>

// PNG bytes for tests that feed pictures to the decoder, the cache or a test server.
namespace support {

// Pixel (x, y) of the written pictures: channel c holds pngShade(x, y) + c * 50.
uint8_t pngShade(int x, int y);
// A w x h PNG of a libpng colour type and bit depth (palettes get 256 entries with alpha).
std::string writePng(int w, int h, int colorType, int bitDepth, bool interlaced);
// The same file claiming another size, its header checksum made good: a decompression bomb's
// shape without the bytes.
std::string withClaimedSize(std::string png, uint32_t w, uint32_t h);

} // namespace support
