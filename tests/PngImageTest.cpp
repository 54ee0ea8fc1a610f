#include "engine/render/PngImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

using engine::PngImage;

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}

// Pixel (x, y) of the test pictures, as the RGBA the decoder must give back.
uint8_t shade(int x, int y) { return uint8_t((x * 37 + y * 11) & 0xff); }

// Writes a w x h PNG of the given kind; the samples follow shade() so the decode can be checked.
std::string writePng(int w, int h, int colorType, int bitDepth, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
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
                uint8_t v = uint8_t(shade(x, y) + c * 50);
                if (bytesPerSample == 2) {
                    rows[y][(size_t(x) * channels + c) * 2] = v;
                    rows[y][(size_t(x) * channels + c) * 2 + 1] = 0x7f; // dropped by the strip to 8 bits
                } else {
                    rows[y][size_t(x) * channels + c] = v;
                }
            }
    std::vector<png_bytep> rowPtrs;
    for (auto& r : rows) rowPtrs.push_back(r.data());
    png_write_image(png, rowPtrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t crc32Of(const unsigned char* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Rewrites the size in the header (with a valid checksum), leaving the tiny pixel data:
// the shape of a decompression bomb without the bytes.
std::string withClaimedSize(std::string png, uint32_t w, uint32_t h) {
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, w); // signature 8, length 4, "IHDR" 4
    put(20, h);
    put(29, crc32Of(reinterpret_cast<const unsigned char*>(png.data()) + 12, 17));
    return png;
}

struct GoodCase {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
};

} // namespace

TEST(PngImage, DecodesEveryKindToRgba) {
    const GoodCase cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},       {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false},       {"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false}, {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false},
        {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},     {"rgbInterlaced", PNG_COLOR_TYPE_RGB, 8, true},
    };
    const int w = 13, h = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = writePng(w, h, c.colorType, c.bitDepth, c.interlaced);
        ASSERT_FALSE(bytes.empty());
        PngImage img;
        std::string err;
        ASSERT_TRUE(PngImage::decode(bytes, img, &err)) << err;
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        ASSERT_EQ(img.rgba.size(), size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
                uint8_t s = shade(x, y);
                switch (c.colorType) {
                case PNG_COLOR_TYPE_RGBA:
                case PNG_COLOR_TYPE_RGB:
                    EXPECT_EQ(p[0], s);
                    EXPECT_EQ(p[1], uint8_t(s + 50));
                    EXPECT_EQ(p[2], uint8_t(s + 100));
                    EXPECT_EQ(p[3], c.colorType == PNG_COLOR_TYPE_RGBA ? uint8_t(s + 150) : 255);
                    break;
                case PNG_COLOR_TYPE_GRAY:
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    EXPECT_EQ(p[0], s);
                    EXPECT_EQ(p[1], s);
                    EXPECT_EQ(p[2], s);
                    EXPECT_EQ(p[3], c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? uint8_t(s + 50) : 255);
                    break;
                case PNG_COLOR_TYPE_PALETTE:
                    EXPECT_EQ(p[0], s);
                    EXPECT_EQ(p[1], uint8_t(255 - s));
                    EXPECT_EQ(p[2], uint8_t(s / 2));
                    EXPECT_EQ(p[3], s);
                    break;
                }
                if (::testing::Test::HasFailure()) return;
            }
    }
}

TEST(PngImage, RefusesBadInputCleanly) {
    const std::string good = writePng(16, 16, PNG_COLOR_TYPE_RGB, 8, false);
    std::string flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55); // pixel data damaged
    struct Bad {
        const char* name;
        std::string bytes;
        const char* why; // part of the error text
    } cases[] = {
        {"empty", "", "not a PNG"},
        {"garbage", std::string(300, 'x'), "not a PNG"},
        {"signatureOnly", good.substr(0, 8), ""},
        {"truncatedHeader", good.substr(0, 20), ""},
        {"truncatedPixels", good.substr(0, good.size() - 20), ""},
        {"damagedPixels", flipped, ""},
        {"bomb100000", withClaimedSize(good, 100000, 100000), "too large"},
        {"zeroSize", withClaimedSize(good, 0, 16), ""},
        {"tooManyPixels", withClaimedSize(good, 4096, 4096), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngImage img;
        img.width = 5;
        img.rgba.assign(10, 1);
        std::string err;
        EXPECT_FALSE(PngImage::decode(c.bytes, img, &err));
        EXPECT_FALSE(err.empty());
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(img.width, 0);
        EXPECT_EQ(img.height, 0);
        EXPECT_TRUE(img.rgba.empty());
    }
}

TEST(PngImage, CapsAreTheCallers) {
    const std::string png = writePng(64, 32, PNG_COLOR_TYPE_RGBA, 8, false);
    PngImage img;
    std::string err;
    EXPECT_FALSE(PngImage::decode(png, img, &err, 32));
    EXPECT_NE(err.find("too large"), std::string::npos);
    EXPECT_FALSE(PngImage::decode(png, img, &err, 64, 64 * 32 - 1));
    EXPECT_TRUE(PngImage::decode(png, img, &err, 64, 64 * 32)) << err;
}
