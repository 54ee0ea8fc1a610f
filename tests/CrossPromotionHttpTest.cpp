// The cross-promotion downloads through the real HTTP client, from a server on 127.0.0.1.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/LinkOpener.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoTransport.h"
#include "game/promo/VelmiraManager.h"
#include "game/promo/jsonParsing.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

using namespace engine;

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}

std::string tinyPng() {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, 8, 8, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(32, 0x80);
    std::vector<png_bytep> rows(8, row.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The same picture claiming 100000 x 100000 pixels, its checksum made good again.
std::string bombPng() {
    std::string b = tinyPng();
    for (int at : {16, 20}) b[at] = 0, b[at + 1] = char(0x01), b[at + 2] = char(0x86), b[at + 3] = char(0xa0);
    uint32_t c = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
        c ^= uint8_t(b[i]);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    c ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i) b[29 + i] = char((c >> (24 - 8 * i)) & 0xff);
    return b;
}

class CrossPromotionHttpTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        ASSERT_TRUE(server.start());
        PromoTransport::use(nullptr);
        PromoTransport::resetNote();
        PromoCache::useFolder(dir.file("promo"));
        LinkOpener::clearHistory();
    }
    void TearDown() override {
        PromoCache::useFolder("");
        HttpClient::shutdown(); // the worker thread must not outlive the test
        server.stop();
        GameSceneTest::TearDown();
    }
    // Frames until no download is outstanding (a wall-clock limit against a hang).
    void settle() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            HttpClient::deliver();
            rt.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (HttpClient::pending() > 0 && std::chrono::steady_clock::now() < until);
        HttpClient::deliver();
    }
    jsonParsing& icons() {
        auto& jp = GameObject::create("Feed").addComponent<jsonParsing>();
        jp.ServerUrlForLinks = server.url("/links.txt");
        jp.GameImagesURLs = {server.url("/a.png"), server.url("/b.png"), server.url("/c.png")};
        rt.runFrames(1);
        settle();
        return jp;
    }
    support::TestHttpServer server;
    support::TempDir dir;
    Runtime rt;
    support::LogCapture log;
};

} // namespace

TEST_F(CrossPromotionHttpTest, FeedsAndPicturesFromAServer) {
    struct Case {
        const char* name;
        std::string links;
        std::string pictureA;
        int pictures;
        bool shown;
    } cases[] = {
        {"good", "https://g.example/1\nhttps://g.example/2\nhttps://g.example/3\n", tinyPng(), 3, true},
        {"crlf", "https://g.example/1\r\nhttps://g.example/2\r\nhttps://g.example/3\r\n", tinyPng(), 3, true},
        {"short", "https://g.example/1\nhttps://g.example/2\n", tinyPng(), 3, false},
        {"bombPicture", "https://g.example/1\nhttps://g.example/2\nhttps://g.example/3\n", bombPng(), 2, true},
        {"brokenPicture", "https://g.example/1\nhttps://g.example/2\nhttps://g.example/3\n",
         tinyPng().substr(0, 60), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromoCache::useFolder(dir.file(std::string("promo-") + c.name));
        LinkOpener::clearHistory();
        server.route("/links.txt", 200, c.links);
        server.route("/a.png", 200, c.pictureA, "image/png");
        server.route("/b.png", 200, tinyPng(), "image/png");
        server.route("/c.png", 200, tinyPng(), "image/png");
        auto& jp = icons();
        EXPECT_EQ(jp.imagesCont, c.pictures);
        jp.showIcons();
        EXPECT_EQ(jp.IconObject, c.shown);
        jp.ShowGame();
        if (c.shown) {
            ASSERT_EQ(LinkOpener::handedOn().size(), 1u);
            EXPECT_EQ(LinkOpener::handedOn()[0], "https://g.example/1");
        } else {
            EXPECT_TRUE(LinkOpener::handedOn().empty());
        }
        destroy(jp.gameObject());
        rt.runFrames(1);
    }
}

TEST_F(CrossPromotionHttpTest, ServerGoneThenCacheShowsTheIcons) {
    server.route("/links.txt", 200, "https://g.example/1\nhttps://g.example/2\nhttps://g.example/3\n");
    for (const char* p : {"/a.png", "/b.png", "/c.png"}) server.route(p, 200, tinyPng(), "image/png");
    destroy(icons().gameObject());
    rt.runFrames(1);
    server.stop();
    auto& jp = icons();
    EXPECT_EQ(jp.imagesCont, 3);
    jp.showIcons();
    EXPECT_TRUE(jp.IconObject);
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 0);
}

TEST_F(CrossPromotionHttpTest, NoServerNoCacheShowsNothingAndLogsOnce) {
    server.stop();
    auto& jp = icons();
    auto& vm = GameObject::create("House").addComponent<VelmiraManager>();
    vm.serverlink = server.url("/house.txt");
    rt.runFrames(1);
    settle();
    jp.showIcons();
    vm.showVelmira();
    settle();
    EXPECT_FALSE(jp.IconObject);
    EXPECT_FALSE(vm.panelShown);
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 1);
}
