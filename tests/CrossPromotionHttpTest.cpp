// The cross-promotion downloads through the real HTTP client, from a server on 127.0.0.1.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <string>
#include <thread>

#include "content/SceneCatalog.h"
#include "engine/core/Engine.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/promo/PromoSettings.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/LinkOpener.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoTransport.h"
#include "game/promo/VelmiraManager.h"
#include "game/promo/jsonParsing.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPng.h"
#include "support/TestHttpServer.h"

using namespace engine;

namespace {

std::string tinyPng() { return support::writePng(8, 8, PNG_COLOR_TYPE_RGBA, 8, true); }

// The same picture claiming 100000 x 100000 pixels.
std::string bombPng() { return support::withClaimedSize(tinyPng(), 100000, 100000); }

// Tests set up server routes, create a component and let settle() carry the answers across from
// the client's worker thread. Nothing a component asked for can be checked before that, because
// finished downloads are handed over by deliver() on the test's own thread.
class CrossPromotionHttpTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // A fatal failure here makes gtest skip the test body, which could not form a usable
        // address without the server; TearDown still runs.
        ASSERT_TRUE(server.start());
        // Clears any transport a test in the same process put in, so requests go through the real
        // client.
        PromoTransport::use(nullptr);
        PromoTransport::resetNote();
        // A folder inside this test's own TempDir, so pictures or feeds stored by an earlier test
        // cannot stand in for a failed download.
        PromoCache::useFolder(dir.file("promo"));
        LinkOpener::clearHistory();
    }
    void TearDown() override {
        // The cache folder is a static setting, so it is reset here, before `dir` and the folder
        // it names go away with the fixture.
        PromoCache::useFolder("");
        HttpClient::shutdown(); // the worker thread must not outlive the test
        // Some tests stop the server themselves, so stop() gets a second call here and has to bear
        // it.
        server.stop();
        GameSceneTest::TearDown();
    }
    // Frames until no download is outstanding (a wall-clock limit against a hang).
    void settle() {
        // Running out of time is not reported here: the loop just ends, and the expectations that
        // follow in the test show what did not arrive.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            // The answers go in first, then a frame lets the components act on them. That frame
            // may start further downloads, which is why pending() is read after it and not before.
            HttpClient::deliver();
            rt.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (HttpClient::pending() > 0 && std::chrono::steady_clock::now() < until);
        // Hands over whatever finished after the last deliver() inside the loop.
        HttpClient::deliver();
    }
    // The addresses are filled in after addComponent and before the first frame, so the component
    // must not need them until that frame. Routes have to be in place before this is called.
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
    // Only the link list and /a.png vary; the other two pictures are good in each case. A refused
    // picture lowers the count from 3 to 2 and the icons still show, but a list with two links
    // hides them although all 3 pictures arrived.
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
        // Each case gets its own cache folder; otherwise "short" could be rescued by the full link
        // list stored during "crlf".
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
            // The first link is expected even in the cases where /a.png itself was refused.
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
    // This first component is there to fill the cache; it is removed so that the second one has to
    // load everything itself.
    destroy(icons().gameObject());
    rt.runFrames(1);
    server.stop();
    auto& jp = icons();
    EXPECT_EQ(jp.imagesCont, 3);
    jp.showIcons();
    EXPECT_TRUE(jp.IconObject);
    // A feed read from the cache counts as a feed, so the note must stay out of the log.
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 0);
}

TEST_F(CrossPromotionHttpTest, NoServerNoCacheShowsNothingAndLogsOnce) {
    server.stop();
    auto& jp = icons();
    // The icons and the house ad both fail to get a feed, yet the single note expected below
    // covers the two of them.
    auto& vm = GameObject::create("House").addComponent<VelmiraManager>();
    vm.serverlink = server.url("/house.txt");
    rt.runFrames(1);
    settle();
    jp.showIcons();
    vm.showVelmira();
    // Showing may ask for the downloads again, so those failures are collected too before the log
    // is counted.
    settle();
    EXPECT_FALSE(jp.IconObject);
    EXPECT_FALSE(vm.panelShown);
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 1);
}

// The house ad in the real title screen: it comes up once its picture has arrived, filled
// with it; Close (or Esc) puts it away, Play it opens the promoted game, and it comes back
// each time the title opens.
TEST_F(CrossPromotionHttpTest, TheHouseAdPanelShowsItsPictureOverTheTitle) {
    server.route("/house.txt", 200, "com.other.game\nhttps://first.example/game\nhttps://second.example/game\n");
    server.route("/h1.png", 200, tinyPng(), "image/png");
    // A copy, not a reference: current() gives access to the shared settings, which are changed
    // below and put back from this copy at the end.
    const PromoSettings saved = PromoSettings::current();
    PromoSettings::current().houseAdFeedUrl = server.url("/house.txt");
    PromoSettings::current().houseAdImage1Url = server.url("/h1.png");
    Prefs::setInt("DoneTutorial", 1);
    SceneCatalog::registerAll(rt);
    rt.loadSceneNow("MainMenu");
    rt.runFrames(1);
    settle();
    rt.runFrames(1);
    GameObject* panel = rt.find("Canvas/HouseAdPanel", true);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy()) << "shown the first time its picture is in";
    EXPECT_EQ(rt.find("Canvas/HouseAdPanel/Box/Picture")->getComponent<Image>()->sprite, VelmiraManager::kPictureSprite);
    rt.find("Canvas/HouseAdPanel/Box/CloseButton")->getComponent<Button>()->press();
    EXPECT_FALSE(panel->activeSelf());
    auto* house = rt.findObjectOfType<VelmiraManager>();
    ASSERT_NE(house, nullptr);
    house->showVelmira(); // what the title's handler does each time the title opens
    EXPECT_TRUE(panel->activeSelf());
    rt.find("Canvas/HouseAdPanel/Box/PlayButton")->getComponent<Button>()->press();
    EXPECT_FALSE(panel->activeSelf());
    ASSERT_EQ(LinkOpener::handedOn().size(), 1u);
    EXPECT_EQ(LinkOpener::handedOn()[0], "https://first.example/game");
    PromoSettings::current() = saved;
}
