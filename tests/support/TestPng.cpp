/*
 * Builds PNG pictures in memory with libpng, from a formula a test can recompute for each pixel. A
 * write callback collects the bytes in a string. The size in a finished picture's header can then
 * be rewritten, with the checksum recalculated here and the image data left as it was.
 */
#include "support/TestPng.h"

#include <png.h>

#include <vector>

namespace support {

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
// libpng's default flush would treat the string as a FILE, so an empty one is given.
void flushNothing(png_structp) {}

uint32_t crc32Of(const unsigned char* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

} // namespace

// Wraps at 256: pixel (7, 1) gives 270, stored as 14.
uint8_t pngShade(int x, int y) { return uint8_t((x * 37 + y * 11) & 0xff); }

std::string writePng(int w, int h, int colorType, int bitDepth, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors jump back here, and the caller gets an empty string.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        png_byte alpha[256];
        for (int i = 0; i < 256; ++i) {
            // Palette samples are indices: 14 reads back as 14, 241, 7 with alpha 14.
            palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i / 2)};
            alpha[i] = png_byte(i);
        }
        png_set_PLTE(png, info, palette, 256);
        png_set_tRNS(png, info, alpha, 256, nullptr);
    }
    png_write_info(png, info);
    int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3
                   : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    int bytesPerSample = bitDepth == 16 ? 2 : 1;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(size_t(w) * channels * bytesPerSample + 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                uint8_t v = uint8_t(pngShade(x, y) + c * 50);
                if (bytesPerSample == 2) {
                    // PNG stores 16-bit samples high byte first.
                    rows[y][(size_t(x) * channels + c) * 2] = v;
                    rows[y][(size_t(x) * channels + c) * 2 + 1] = 0x7f; // dropped by the strip to 8 bits
                } else {
                    rows[y][size_t(x) * channels + c] = v;
                }
            }
    std::vector<png_bytep> rowPtrs;
    for (auto& r : rows) rowPtrs.push_back(r.data());
    // Does the Adam7 passes itself, so whole rows serve both layouts.
    png_write_image(png, rowPtrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Needs at least 33 bytes, beginning with the signature and IHDR.
std::string withClaimedSize(std::string png, uint32_t w, uint32_t h) {
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, w); // signature 8, length 4, "IHDR" 4
    put(20, h);
    // Comes after both sizes are written, as the checksum covers them: 4 type bytes and 13 data
    // bytes, offsets 12 to 28.
    put(29, crc32Of(reinterpret_cast<const unsigned char*>(png.data()) + 12, 17));
    return png;
}

} // namespace support
