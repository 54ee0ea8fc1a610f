/*
 * Checks the smaller copies of an RGBA picture that MipChain::build makes: how many there are and
 * their sizes, how their pixels are averaged, and what bad input gives. Each test fills a byte
 * buffer, passes it with its length and size, and reads the returned levels, where index 0 is
 * already the first halving and not the picture itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/MipChain.h"

using engine::MipChain;

namespace {

// Rows from the top index down, four interleaved bytes per pixel. f is a plain function pointer,
// so the lambdas passed in cannot capture.
std::vector<uint8_t> picture(int w, int h, uint8_t (*f)(int x, int y, int c)) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) p[(static_cast<size_t>(y) * w + x) * 4 + c] = f(x, y, c);
    return p;
}

} // namespace

// Each side halves but stops at 1 while the other goes on: 32x8 reaches 4x1, then 2x1, then 1x1. A
// 1x1 picture has nothing left to halve.
TEST(MipChainTest, EachLevelHalvesDownToOnePixel) {
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> sizes;
    };
    const Case cases[] = {
        {8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {128, 64, {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {32, 8, {{16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {1, 4, {{1, 2}, {1, 1}}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        // With rounding, (4 * 7 + 2) / 4 is 7 again, so no level may drift.
        auto p = picture(c.w, c.h, [](int, int, int) -> uint8_t { return 7; });
        auto levels = MipChain::build(p.data(), p.size(), c.w, c.h);
        ASSERT_EQ(levels.size(), c.sizes.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.sizes[i].first) << c.w << "x" << c.h << " level " << i + 1;
            EXPECT_EQ(levels[i].height, c.sizes[i].second) << c.w << "x" << c.h << " level " << i + 1;
            ASSERT_EQ(levels[i].rgba.size(), static_cast<size_t>(levels[i].width) * levels[i].height * 4);
            for (uint8_t v : levels[i].rgba) ASSERT_EQ(v, 7) << "a flat picture stays flat";
        }
    }
}

TEST(MipChainTest, PixelsAreTheRoundedMeanOfTheirBoxPerChannel) {
    // Columns of 0 and 255 average to grey; each channel keeps its own values; alpha too.
    auto p = picture(4, 2, [](int x, int y, int c) -> uint8_t {
        if (c == 0) return x % 2 ? 255 : 0;
        if (c == 1) return static_cast<uint8_t>(10 * (x + 1) + y); // 10,11 / 20,21 / 30,31 / 40,41
        if (c == 2) return 0;
        return y ? 100 : 200;
    });
    auto levels = MipChain::build(p.data(), p.size(), 4, 2);
    ASSERT_EQ(levels.size(), 2u);
    const auto& l1 = levels[0].rgba;
    EXPECT_EQ(l1[0], 128); // (0 + 255 + 0 + 255 + 2) / 4
    EXPECT_EQ(l1[1], 16);  // (10 + 20 + 11 + 21 + 2) / 4
    // (200 + 200 + 100 + 100 + 2) / 4 = 150.5, cut to 150.
    EXPECT_EQ(l1[3], 150);
    EXPECT_EQ(l1[4 + 1], 36); // (30 + 40 + 31 + 41 + 2) / 4
    const auto& l2 = levels[1].rgba;
    EXPECT_EQ(l2[0], 128);
    EXPECT_EQ(l2[1], 26); // (16 + 36 + 16 + 36 + 2) / 4, the one row repeated
    EXPECT_EQ(l2[2], 0);
}

TEST(MipChainTest, APictureShorterThanItsSizeGivesNoLevels) {
    // 63 bytes, one short of the 64 that 4x4 needs.
    std::vector<uint8_t> p(4 * 4 * 4 - 1, 1);
    EXPECT_TRUE(MipChain::build(p.data(), p.size(), 4, 4).empty());
    EXPECT_TRUE(MipChain::build(nullptr, 0, 4, 4).empty());
    EXPECT_TRUE(MipChain::build(p.data(), p.size(), 0, 4).empty());
}
