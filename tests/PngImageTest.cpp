/*
 * Encodes small PNGs in memory, passes them to PngImage::decode and checks what comes back. Good
 * input is compared byte by byte with the shade formula that pngShade gives for each position,
 * widened to four bytes per pixel. Bad input must return false, leave an error text and empty the
 * image. The last test moves the two optional limits, side length and pixel count, across the
 * exact size of one picture.
 */
#include "engine/render/PngImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/TestPng.h"

using engine::PngImage;
using support::pngShade;
using support::withClaimedSize;
using support::writePng;

namespace {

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
    // Two different sides, so swapped width and height would fail; the buffer must hold 13 * 7 * 4
    // = 364 bytes.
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
                // Rows are packed without padding: pixel (2, 1) starts at byte (1 * 13 + 2) * 4 =
                // 60.
                const uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
                uint8_t s = pngShade(x, y);
                switch (c.colorType) {
                case PNG_COLOR_TYPE_RGBA:
                case PNG_COLOR_TYPE_RGB:
                    EXPECT_EQ(p[0], s);
                    // The cast wraps as the stored byte does: a shade of 230 gives 280 - 256 = 24.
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
                // The palette entry carries its own alpha, so this indexed image must not come out
                // opaque.
                case PNG_COLOR_TYPE_PALETTE:
                    EXPECT_EQ(p[0], s);
                    EXPECT_EQ(p[1], uint8_t(255 - s));
                    EXPECT_EQ(p[2], uint8_t(s / 2));
                    EXPECT_EQ(p[3], s);
                    break;
                }
                // Leaves the whole test at the first bad pixel; otherwise one broken kind could
                // print hundreds of failures.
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
        // Stale contents go in first, so the empty image expected below proves that a failed
        // decode clears its output.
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

// Both limits are inclusive. The picture is 64 wide, so a side limit of 32 refuses it; it has 64 *
// 32 = 2048 pixels, so 2047 refuses it and 2048 lets it through.
TEST(PngImage, CapsAreTheCallers) {
    const std::string png = writePng(64, 32, PNG_COLOR_TYPE_RGBA, 8, false);
    PngImage img;
    std::string err;
    EXPECT_FALSE(PngImage::decode(png, img, &err, 32));
    EXPECT_NE(err.find("too large"), std::string::npos);
    EXPECT_FALSE(PngImage::decode(png, img, &err, 64, 64 * 32 - 1));
    EXPECT_TRUE(PngImage::decode(png, img, &err, 64, 64 * 32)) << err;
}
