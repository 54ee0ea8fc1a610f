/*
 * Checks the feed parser, the rotating promotion icons and the house ad without a network. The
 * fake transport answers inside the request call, so a test fills the address table, creates a
 * component, sets its addresses and runs one frame, and the results are there to read. What
 * follows is judged by the component's fields, the links handed to LinkOpener and the captured
 * log. Transport, cache folder, log note and link history live outside the fixture, so they are
 * set afresh for each test. One test swaps in a transport that holds answers back, to control
 * their order.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/LinkOpener.h"
#include "game/promo/PromoCache.h"
#include "game/promo/PromoFeed.h"
#include "game/promo/PromoTransport.h"
#include "game/promo/VelmiraManager.h"
#include "game/promo/jsonParsing.h"
#include "support/GameSceneTest.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestPng.h"

using namespace engine;

namespace {

std::string tinyPng() { return support::writePng(4, 4, PNG_COLOR_TYPE_RGB, 8, false); }

// Answers from a table of addresses at once; an address not in it fails like no network.
struct FakeServer {
    // Looked up at the time of each request, so a test can replace or clear entries between two
    // loads to change what the network offers.
    std::map<std::string, std::string> files;
    // Failed requests count as well, so zero proves that nothing was asked for.
    int requests = 0;
    FakeServer() {
        // The lambda keeps a pointer to this object, so the transport has to be removed when the
        // object goes; the destructor does that.
        PromoTransport::use([this](const std::string& url, size_t maxBytes, PromoTransport::Done done) {
            ++requests;
            auto it = files.find(url);
            // A file above the caller's limit fails just like a missing one, with no bytes handed
            // over.
            if (it == files.end() || it->second.size() > maxBytes) done(false, {});
            else done(true, it->second);
        });
    }
    ~FakeServer() { PromoTransport::use(nullptr); }
};

class CrossPromotionTest : public support::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // A new folder for each test, so an offline start finds only what the same test stored
        // before.
        PromoCache::useFolder(dir.file("promo"));
        PromoTransport::resetNote();
        LinkOpener::clearHistory();
    }
    void TearDown() override {
        PromoCache::useFolder("");
        LinkOpener::clearHistory();
        GameSceneTest::TearDown();
    }
    // The addresses serve as keys into the fake server's table; no connection is made to them. One
    // frame is enough, since the fake answers before the request call returns.
    jsonParsing& makeIcons() {
        auto& jp = GameObject::create("Feed").addComponent<jsonParsing>();
        jp.ServerUrlForLinks = "http://127.0.0.1:1/links.txt";
        jp.GameImagesURLs = {"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png", "http://127.0.0.1:1/c.png"};
        rt.runFrames(1);
        return jp;
    }
    // Tests call this first and then overwrite single entries, so that one thing at a time is
    // wrong.
    void serveGoodFeed() {
        server.files["http://127.0.0.1:1/links.txt"] = "https://a.example/1\nhttps://a.example/2\nhttps://a.example/3\n";
        for (const char* p : {"a", "b", "c"}) server.files[std::string("http://127.0.0.1:1/") + p + ".png"] = tinyPng();
    }
    // Members are destroyed in reverse order: the fake server goes first and takes its transport
    // with it, then the log and the runtime, and the temporary folder last.
    support::TempDir dir;
    Runtime rt;
    support::LogCapture log;
    FakeServer server;
};

} // namespace

// Three lines are needed but not sufficient: "json" has three filled lines and is refused, and so
// is "hugeLine", whose third line has 100000 characters. A missing line end after the third line
// is accepted.
TEST(PromoFeed, ParsesOnlyUsableLineLists) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::string> lines;
    } cases[] = {
        {"good", "https://a/1\nhttps://a/2\nhttps://a/3\n", true, {"https://a/1", "https://a/2", "https://a/3"}},
        {"crlf", "https://a/1\r\nhttps://a/2\r\nhttps://a/3\r\n", true, {"https://a/1", "https://a/2", "https://a/3"}},
        {"noFinalLineEnd", "x\ny\nz", true, {"x", "y", "z"}},
        {"short", "https://a/1\nhttps://a/2\n", false, {}},
        {"empty", "", false, {}},
        {"blankLines", "\n\r\n\n", false, {}},
        {"garbage", std::string("\x01\x02\x89PNG\n\n\n", 10), false, {}},
        {"json", "{\"Gameurl1\":\"a\",\n\"Gameurl2\":\"b\",\n\"Gameurl3\":\"c\"}\n", false, {}},
        {"hugeLine", "a\nb\n" + std::string(100000, 'c') + "\n", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromoFeed f;
        std::string why;
        EXPECT_EQ(PromoFeed::parse(c.text, f, &why), c.ok) << why;
        // Refused text must leave no lines behind: "short" holds two good addresses, and neither
        // may be kept.
        EXPECT_EQ(f.lines, c.lines);
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST_F(CrossPromotionTest, CrlfFeedLinksOpenWithoutTheCarriageReturn) {
    serveGoodFeed();
    // Splitting at the line feed alone would leave a carriage return at the end of each address
    // and pass it on to the opener.
    server.files["http://127.0.0.1:1/links.txt"] = "https://a.example/1\r\nhttps://a.example/2\r\nhttps://a.example/3\r\n";
    auto& jp = makeIcons();
    ASSERT_EQ(jp.LinksArray.size(), 3u);
    EXPECT_EQ(jp.LinksArray[0], "https://a.example/1");
    jp.showIcons();
    EXPECT_TRUE(jp.IconObject);
    jp.ShowGame();
    ASSERT_EQ(LinkOpener::handedOn().size(), 1u);
    EXPECT_EQ(LinkOpener::handedOn()[0], "https://a.example/1");
}

TEST_F(CrossPromotionTest, IconClickOpensOnlySafeLinksThroughTheOpener) {
    serveGoodFeed();
    // Three lines make this a valid feed, so the refusal has to come at the click. They stand for
    // a command-line option, a local file and a script.
    server.files["http://127.0.0.1:1/links.txt"] = "-oProxyCommand=x\nfile:///etc/passwd\njavascript:alert(1)\n";
    auto& jp = makeIcons();
    jp.showIcons();
    for (int i = 0; i < 3; ++i) {
        jp.ShowGame(); // each of the three on show in turn
        // Slightly more than the four seconds each icon is shown. The clicks fall at 0, 4.05 and
        // 8.1 seconds, just past the changes at 4 and 8, so each hits a different link.
        rt.advance(4.05);
    }
    EXPECT_TRUE(LinkOpener::handedOn().empty());
    EXPECT_EQ(log.count(LogLevel::Warning, "Link refused"), 3);
}

TEST_F(CrossPromotionTest, ShowingTwiceKeepsOneRotation) {
    serveGoodFeed();
    auto& jp = makeIcons();
    jp.showIcons();
    rt.advance(2.0);
    jp.HideIcons();
    jp.showIcons(); // the title opens again: the rotation restarts, not a second beside it
    rt.advance(3.0); // a second rotation, 2 s ahead, would have moved on by now
    std::vector<std::string> seen;
    // Samples fall 3, 7, 11, 15, 19 and 23 seconds after the restart, each one second before a
    // change, which gives links 1, 2, 3 and then 1, 2, 3 again.
    for (int i = 0; i < 6; ++i) {
        seen.push_back(jp.GenaricURL);
        rt.advance(4.0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"https://a.example/1", "https://a.example/2", "https://a.example/3",
                                               "https://a.example/1", "https://a.example/2", "https://a.example/3"}));
    int shown = 0;
    for (bool b : jp.slotActive) shown += b;
    EXPECT_EQ(shown, 1);
}

TEST_F(CrossPromotionTest, ShortFeedShowsNoIconAndDoesNotCrash) {
    serveGoodFeed();
    server.files["http://127.0.0.1:1/links.txt"] = "https://a.example/1\nhttps://a.example/2\n";
    auto& jp = makeIcons();
    jp.showIcons();
    // Two changes would be due by now, at 4 and 8 seconds, so a rotation stepping on to the absent
    // third link would be caught.
    rt.advance(9.0);
    EXPECT_FALSE(jp.IconObject);
    jp.ShowGame();
    EXPECT_TRUE(LinkOpener::handedOn().empty());
}

TEST_F(CrossPromotionTest, PlainTextReadAsJsonDoesNotThrow) {
    serveGoodFeed();
    auto& jp = makeIcons();
    // The served text is still the plain line list, which is not JSON; the read must end quietly
    // and leave the fields empty.
    EXPECT_NO_THROW(jp.ReadDataFromURL());
    EXPECT_TRUE(jp.Game1UrlWithoutInternet.empty());
    // Just two of the keys are given, and both must be taken over without a third.
    server.files["http://127.0.0.1:1/links.txt"] = "{\"Gameurl1\":\"https://g/1\",\"Gameurl2\":\"https://g/2\"}";
    jp.ReadDataFromURL();
    EXPECT_EQ(jp.Game1UrlWithoutInternet, "https://g/1");
    EXPECT_EQ(jp.Game2UrlWithoutInternet, "https://g/2");
}

TEST_F(CrossPromotionTest, OfflineStartShowsTheCachedIcons) {
    serveGoodFeed();
    {
        auto& first = makeIcons();
        EXPECT_EQ(first.imagesCont, 3);
        // With the first component gone, what the second one shows can only come from the stored
        // files.
        destroy(first.gameObject());
        rt.runFrames(1);
    }
    server.files.clear(); // the network is gone
    auto& jp = makeIcons();
    EXPECT_EQ(jp.imagesCont, 3);
    ASSERT_EQ(jp.LinksArray.size(), 3u);
    jp.showIcons();
    EXPECT_TRUE(jp.IconObject);
    EXPECT_EQ(jp.GenaricURL, "https://a.example/1");
    // The fake picture is 4 pixels wide, so this shows that the cached file was really decoded.
    EXPECT_EQ(jp.GameImageArray[0].width, 4);
}

TEST_F(CrossPromotionTest, FreshOfflineStartShowsNothingAndLogsOnce) {
    auto& jp = makeIcons();
    jp.showIcons();
    // Leaves room for two retries, and none of their failures may add a second note to the log.
    rt.advance(25.0); // the retries ten seconds apart
    jp.HideIcons();
    jp.showIcons();
    EXPECT_FALSE(jp.IconObject);
    EXPECT_EQ(jp.imagesCont, 0);
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 1);
}

TEST_F(CrossPromotionTest, BrokenOrBombPicturesAreRefused) {
    serveGoodFeed();
    // A tiny file that claims 100000 x 100000 pixels, checksum intact.
    const std::string bomb = support::withClaimedSize(tinyPng(), 100000, 100000);
    server.files["http://127.0.0.1:1/a.png"] = bomb;
    server.files["http://127.0.0.1:1/b.png"] = "not a picture";
    auto& jp = makeIcons();
    EXPECT_EQ(jp.imagesCont, 1);
    // One warning for each of the two refused pictures. Only one is about size, so the text file
    // must be refused for another reason.
    EXPECT_EQ(log.count(LogLevel::Warning, "icon"), 2);
    EXPECT_EQ(log.count(LogLevel::Warning, "too large"), 1);
}

TEST_F(CrossPromotionTest, NothingConfiguredFetchesNothing) {
    auto& jp = GameObject::create("Feed").addComponent<jsonParsing>();
    rt.runFrames(1);
    jp.showIcons();
    // Long enough for the ten-second retries, which must not start when no address is set.
    rt.advance(20.0);
    EXPECT_EQ(server.requests, 0);
    EXPECT_FALSE(jp.IconObject);
}

TEST_F(CrossPromotionTest, HouseAdPromotesTheOtherGameWhenTheFeedNamesThisOne) {
    struct Case {
        const char* name;
        std::string feed;
        bool shown;
        std::string opened;
    } cases[] = {
        {"other", "com.other.game\r\nhttps://g.example/1\r\nhttps://g.example/2\r\n", true, "https://g.example/1"},
        {"self", "com.this.game\nhttps://g.example/1\nhttps://g.example/2\n", true, "https://g.example/2"},
        {"short", "com.other.game\nhttps://g.example/1\n", false, ""},
        {"json", "{\"a\": 1}\n{}\n{}\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkOpener::clearHistory();
        server.files = {{"http://127.0.0.1:1/house.txt", c.feed},
                        {"http://127.0.0.1:1/h1.png", tinyPng()},
                        {"http://127.0.0.1:1/h2.png", tinyPng()}};
        auto& vm = GameObject::create(std::string("House-") + c.name).addComponent<VelmiraManager>();
        vm.serverlink = "http://127.0.0.1:1/house.txt";
        vm.firstGameImage = "http://127.0.0.1:1/h1.png";
        vm.secondGameImage = "http://127.0.0.1:1/h2.png";
        vm.ownStoreId = "com.this.game";
        rt.runFrames(1);
        EXPECT_EQ(vm.panelShown, c.shown);
        // Also called in the cases where the panel never came up; then it must open nothing.
        vm.GoToPlayStore();
        EXPECT_FALSE(vm.panelShown);
        if (c.opened.empty()) {
            EXPECT_TRUE(LinkOpener::handedOn().empty());
        } else {
            ASSERT_EQ(LinkOpener::handedOn().size(), 1u);
            EXPECT_EQ(LinkOpener::handedOn()[0], c.opened);
        }
        destroy(vm.gameObject());
        rt.runFrames(1);
        // Takes effect for the next case: "other" runs in the folder from SetUp, "self" in
        // promo-other, "short" in promo-self. Without the change, "short" could show the ad stored
        // by "self".
        PromoCache::useFolder(dir.file(std::string("promo-") + c.name)); // no cache carried between cases
    }
}

TEST_F(CrossPromotionTest, HouseAdOfflineStartUsesTheCache) {
    server.files = {{"http://127.0.0.1:1/house.txt", "x\nhttps://g.example/1\nhttps://g.example/2\n"},
                    {"http://127.0.0.1:1/h1.png", tinyPng()}};
    // The return type is spelled out because a lambda without it would return the component by
    // value instead of a reference to the one in the scene.
    auto make = [&]() -> VelmiraManager& {
        auto& vm = GameObject::create("House").addComponent<VelmiraManager>();
        vm.serverlink = "http://127.0.0.1:1/house.txt";
        vm.firstGameImage = "http://127.0.0.1:1/h1.png";
        rt.runFrames(1);
        return vm;
    };
    destroy(make().gameObject());
    rt.runFrames(1);
    server.files.clear();
    auto& vm = make();
    EXPECT_TRUE(vm.panelShown);
    EXPECT_EQ(vm.GameURL, "https://g.example/1");
    EXPECT_EQ(log.count(LogLevel::Info, "Cross-promotion: no feed"), 0);
}

TEST_F(CrossPromotionTest, PicturesBeforeLinksStillShowTheIcon) {
    serveGoodFeed();
    std::vector<std::pair<std::string, PromoTransport::Done>> held;
    // Replaces the fixture's fake: requests are now only recorded, and nothing is answered until
    // the test calls the stored callbacks.
    PromoTransport::use([&](const std::string& url, size_t, PromoTransport::Done done) { held.emplace_back(url, done); });
    auto& jp = GameObject::create("Feed").addComponent<jsonParsing>();
    jp.ServerUrlForLinks = "http://127.0.0.1:1/links.txt";
    jp.GameImagesURLs = {"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png", "http://127.0.0.1:1/c.png"};
    rt.runFrames(1);
    jp.showIcons();
    // Each round asks for one link list and three pictures. showIcons() finds no links yet and
    // asks for all four again.
    ASSERT_EQ(held.size(), 4u + 4u); // the first round and the menu's retry
    // Counts from 7 down to 0; comparing before the decrement lets an unsigned index stop there.
    for (size_t i = held.size(); i-- > 0;) // pictures answer first, the link list last
        held[i].second(true, server.files[held[i].first]);
    // showIcons() ran before any answer came and is not called again, so the late link list itself
    // has to bring the icon up.
    EXPECT_TRUE(jp.IconObject);
    EXPECT_EQ(jp.GenaricURL, "https://a.example/1");
}
