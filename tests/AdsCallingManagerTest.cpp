/*
 * Tests the ad layer from the game's bridge calls down to the panels on screen. Manager tests send
 * named operations through AdsBridge inside a named moment, then check the recording sources and
 * the JSON-lines journal those calls leave behind. House source tests feed manifests and pictures
 * through a transport answered from a table, and one test runs the same path over two local HTTP
 * servers. The manager's instance, sources, connectivity probe and analytics forwarder are set
 * through static calls, so sources and addresses must be in place before the component is built.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "content/GameSettings.h"
#include "engine/ads/AdLog.h"
#include "engine/ads/HouseAdSource.h"
#include "engine/ads/RecordingAdSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsBridge.h"
#include "game/ads/AdsCallingManager.h"
#include "support/GameSceneTest.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "support/TestPng.h"
#include "engine/ui/Image.h"

#include <chrono>
#include <thread>

using namespace engine;

namespace {

// One journal entry without its time, which differs from run to run. The defaulted comparison lets
// whole journals be checked with a single EXPECT_EQ.
struct Line {
    std::string moment, source, kind, result;
    bool operator==(const Line&) const = default;
};
// Found by argument-dependent lookup, so a failed comparison prints readable fields instead of raw
// bytes.
std::ostream& operator<<(std::ostream& o, const Line& l) {
    return o << "{" << l.moment << ", " << l.source << ", " << l.kind << ", " << l.result << "}";
}

class AdsCallingManagerTest : public support::GameSceneTest {
protected:
    support::TempDir tmp;
    Runtime rt;
    // Plain observers: ownership moves into useSources, and these pointers stay usable only while
    // the manager side keeps the sources alive.
    RecordingAdSource* a = nullptr;
    RecordingAdSource* b = nullptr;
    AdsCallingManager* ads = nullptr;

    void SetUp() override {
        GameSceneTest::SetUp();
        // The instance pointer is static and would otherwise still hold the component of the
        // previous test.
        AdsCallingManager::AdsInstance = nullptr;
        AdLog::openFile(tmp.file("ads.jsonl"));
        // Online at once unless a test says otherwise.
        AdsCallingManager::useConnectivity("probe", [](const std::string&, long, std::function<void(bool, long)> cb) { cb(true, 12); });
    }
    void TearDown() override {
        AdLog::close();
        // An empty function drops the forwarder. One test installs a lambda that refers to its own
        // local vector, which must not be called once that test has ended.
        AdsCallingManager::forwardAnalyticsTo({});
        GameSceneTest::TearDown();
    }
    // Installs the sources, then builds the component and runs one frame. The raw pointers are
    // taken and the failure flag is set before the move, because loading may begin as soon as the
    // component exists.
    void start(bool withSources = true, bool failLoads = false) {
        if (withSources) {
            auto pa = std::make_unique<RecordingAdSource>("A");
            auto pb = std::make_unique<RecordingAdSource>("B");
            a = pa.get();
            b = pb.get();
            a->failLoads = b->failLoads = failLoads;
            AdsCallingManager::useSources(std::move(pa), std::move(pb));
        } else {
            // Two null sources stand for a game without ads; a and b then stay null and must not
            // be used.
            AdsCallingManager::useSources(nullptr, nullptr);
        }
        rt.build([&] { ads = &GameObject::create("AdsCallingManager").addComponent<AdsCallingManager>(); });
        rt.runFrames(1);
    }
    // Runs the operations while the Moment object is alive, which is what puts its name on the
    // journal lines they cause. Lines written outside such a scope carry "-" instead, as the first
    // small banner line does.
    void at(const std::string& moment, const std::vector<std::string>& ops) {
        AdsBridge::Moment m(moment);
        for (const std::string& op : ops) EXPECT_TRUE(AdsBridge::call(op)) << op;
    }
    // Parses the file afresh on each call while the log is still open, so it depends on entries
    // having reached the disk. With shownOnly, results such as "not loaded" or "none ready" are
    // left out and only shown, hidden and off remain.
    std::vector<Line> journal(bool shownOnly = false) const {
        std::vector<Line> out;
        std::ifstream in(tmp.file("ads.jsonl"));
        for (std::string s; std::getline(in, s);) {
            auto j = nlohmann::json::parse(s);
            EXPECT_TRUE(j.contains("time"));
            // A missing or non-string field makes the JSON conversion throw, so a malformed entry
            // fails the test rather than passing as an empty string.
            Line l{j["moment"], j["source"], j["kind"], j["result"]};
            if (!shownOnly || l.result == "shown" || l.result == "hidden" || l.result == "off") out.push_back(l);
        }
        return out;
    }
};

TEST_F(AdsCallingManagerTest, EachMomentGivesItsAdsInOrder) {
    start();
    // The calls the screens make at each moment, and what the journal shows for them.
    struct Case {
        const char* moment;
        std::vector<std::string> ops; // not an initializer_list: its array would end with the table's line
        std::vector<Line> shown;
    };
    // The interstitial turn moves on with each showing, whatever the moment: level list A, exit
    // panel B, pause A, level failed B, home A. Banners come from A throughout. The rows share one
    // running game, so reordering them changes the expected sources.
    const std::vector<Case> cases = {
        {"menu opens", {"HideBigBanner"}, {{"menu opens", "A", "banner", "hidden"}}},
        {"level list opens", {"showAdds"}, {{"level list opens", "A", "interstitial", "shown"}}},
        {"exit panel opens", {"showAdds"}, {{"exit panel opens", "B", "interstitial", "shown"}}},
        {"level starts", {"ShowBigBanner"}, {{"level starts", "A", "banner", "shown"}}},
        {"match starts", {"HideBigBanner"}, {{"match starts", "A", "banner", "hidden"}}},
        {"pause", {"showAdds", "ShowBigBanner"}, {{"pause", "A", "interstitial", "shown"}, {"pause", "A", "banner", "shown"}}},
        {"resume", {"HideBigBanner"}, {{"resume", "A", "banner", "hidden"}}},
        {"level failed", {"showAdds", "ShowBigBanner"},
         {{"level failed", "B", "interstitial", "shown"}, {"level failed", "A", "banner", "shown"}}},
        {"home", {"showAdds", "HideBigBanner"}, {{"home", "A", "interstitial", "shown"}, {"home", "A", "banner", "hidden"}}},
    };
    // The small banner goes up when the first check finds the device online, and stays.
    std::vector<Line> expected = {{"-", "A", "smallbanner", "shown"}};
    for (const Case& c : cases) {
        at(c.moment, c.ops);
        // The shown interstitial is closed by the player before the next moment.
        if (a->showing(AdKind::Interstitial)) a->close(AdKind::Interstitial);
        if (b->showing(AdKind::Interstitial)) b->close(AdKind::Interstitial);
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    }
    // Comparing the whole filtered journal also catches an extra, missing or misplaced line, which
    // checks on single entries would not.
    EXPECT_EQ(journal(true), expected);
    EXPECT_TRUE(a->showing(AdKind::Banner) == false) << "home hides the large banner";
    EXPECT_TRUE(a->showing(AdKind::SmallBanner)) << "nothing in the game hides the small banner";
}

TEST_F(AdsCallingManagerTest, InterstitialsAlternateAndFallBack) {
    start();
    at("x", {"showAdds"});
    EXPECT_TRUE(a->showing(AdKind::Interstitial));
    a->close(AdKind::Interstitial); // replaced at once (loads finish at once here)
    at("x", {"showAdds"});
    EXPECT_TRUE(b->showing(AdKind::Interstitial));
    b->close(AdKind::Interstitial);
    // With the primary empty, its turn goes to the second source.
    a->failLoads = true;
    a->deferLoads = false;
    // A still holds the ad it loaded when its first one closed, so the failure flag affects the
    // reload after this showing, not the showing itself.
    at("x", {"showAdds"});
    a->close(AdKind::Interstitial); // reload fails: A now has nothing
    b->close(AdKind::Interstitial);
    at("x", {"showAdds"});
    EXPECT_TRUE(b->showing(AdKind::Interstitial)) << "B serves A's turn when A has nothing";
}

// Unlike interstitials, a rewarded ad is not ready at the start: the first request shows nothing
// but triggers a load, and the second one shows it. The payment count then goes 1 after A's double
// close, stays 1 after B's skipped video, and reaches 2 after A's next full showing.
TEST_F(AdsCallingManagerTest, RewardIsPaidOncePerShowing) {
    start();
    at("reward", {"ShowRewardedAd"});
    EXPECT_EQ(ads->rewardsPaid, 0) << "nothing loaded: nothing shown, a load starts";
    EXPECT_TRUE(a->ready(AdKind::Rewarded));
    at("reward", {"ShowRewardedAd"});
    ASSERT_TRUE(a->showing(AdKind::Rewarded));
    a->close(AdKind::Rewarded, true);
    a->close(AdKind::Rewarded, true); // a second close or reward event of the same showing
    EXPECT_EQ(ads->rewardsPaid, 1);
    // Closed: the next showing falls back to B until A loads again.
    EXPECT_FALSE(a->ready(AdKind::Rewarded));
    // Loaded directly on the source, so B is ready while A has nothing and the next request must
    // fall to B.
    b->load(AdKind::Rewarded, {});
    at("reward", {"ShowRewardedAd"});
    ASSERT_TRUE(b->showing(AdKind::Rewarded));
    b->close(AdKind::Rewarded, false);
    EXPECT_EQ(ads->rewardsPaid, 1) << "a skipped video pays nothing";
    // The explicit load comes first because closing a rewarded ad does not refill its source.
    at("reward", {"LoadRewardedAdd", "ShowRewardedAd"});
    a->close(AdKind::Rewarded, true);
    EXPECT_EQ(ads->rewardsPaid, 2) << "a new showing pays again";
}

TEST_F(AdsCallingManagerTest, NoAddressMeansNoRequestAndOnlyOffLines) {
    AdsCallingManager::configure("", "");
    start(false);
    EXPECT_EQ(ads->primary(), nullptr);
    at("pause", {"showAdds", "ShowBigBanner", "ShowRewardedAd"});
    for (const Line& l : journal()) EXPECT_EQ(l.result, "off") << l;
    // Three operations give exactly one line each. The count also keeps the loop above from
    // passing on an empty journal.
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(AdsCallingManagerTest, FailedLoadShowsNothingAndTheGameGoesOn) {
    start(true, true);
    at("level failed", {"showAdds", "ShowBigBanner", "ShowRewardedAd"});
    EXPECT_FALSE(a->showing(AdKind::Interstitial));
    EXPECT_FALSE(b->showing(AdKind::Interstitial));
    EXPECT_FALSE(a->showing(AdKind::Banner));
    EXPECT_EQ(ads->rewardsPaid, 0);
    // Read without the filter, since the two results looked for here are ones the filter would
    // drop.
    const auto lines = journal();
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{"level failed", "A", "banner", "not loaded"}), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), Line{"level failed", "A", "interstitial", "none ready"}), lines.end());
}

// A request made before the banner has loaded is not remembered: finishing the load shows nothing,
// and a new ShowBigBanner is needed. The setup is written out because deferLoads must be set
// before the component is built.
TEST_F(AdsCallingManagerTest, BannerAskedBeforeItLoadsStaysHidden) {
    auto pa = std::make_unique<RecordingAdSource>("A");
    a = pa.get();
    a->deferLoads = true;
    AdsCallingManager::useSources(std::move(pa), nullptr);
    rt.build([&] { ads = &GameObject::create("AdsCallingManager").addComponent<AdsCallingManager>(); });
    rt.runFrames(1);
    at("level starts", {"ShowBigBanner"});
    a->finishLoads();
    EXPECT_FALSE(a->showing(AdKind::Banner));
    at("pause", {"ShowBigBanner"});
    EXPECT_TRUE(a->showing(AdKind::Banner));
}

TEST_F(AdsCallingManagerTest, AnalyticsCallsGoThroughTheSeamUnchanged) {
    std::vector<std::string> seen;
    // Flattens each call to one string, so LevelStart with arguments 1 and 3 becomes "LevelStart 1
    // 3" and both names and argument order are compared.
    AdsCallingManager::forwardAnalyticsTo([&](const std::string& op, const Args& args) {
        std::string s = op;
        for (const Value& v : args) s += " " + std::to_string(v.asInt());
        seen.push_back(s);
    });
    start(false);
    AdsBridge::call("LevelStart", {1, 3});
    AdsBridge::call("LevelWinAnalytics", {2, 4});
    AdsBridge::call("LevelFailAnalytics", {1, 1});
    AdsBridge::call("modeselectionAnalytics", {3});
    AdsBridge::call("Onpausepressed", {0, 2});
    AdsBridge::call("backToHome", {0, 2});
    EXPECT_EQ(seen, (std::vector<std::string>{"LevelStart 1 3", "LevelWinAnalytics 2 4", "LevelFailAnalytics 1 1",
                                              "modeselectionAnalytics 3", "Onpausepressed 0 2", "backToHome 0 2"}));
}

// The house source over a transport that answers from a table, as a server would.
class HouseAdSourceTest : public support::GameSceneTest {
protected:
    Runtime rt;
    std::map<std::string, HttpResponse> server;
    // Each requested address in order, including those the table has no reply for.
    std::vector<std::string> asked;
    // Answers before the call returns, so load() has its result by the next statement of the test.
    // An address missing from the table gives a failed connection. The lambda keeps a pointer to
    // the fixture, so a source using it must not outlive the test.
    HouseAdSource::Transport transport() {
        return [this](HttpRequest r, HttpClient::Callback cb) {
            asked.push_back(r.url);
            auto it = server.find(r.url);
            HttpResponse resp;
            if (it != server.end()) resp = it->second;
            else resp.error = "connect failed";
            cb(resp);
            return uint64_t(asked.size());
        };
    }
    // The ok flag and the HTTP status are separate fields, which lets a test build a reply that
    // arrived but carries status 404.
    static HttpResponse ok(const std::string& body) {
        HttpResponse r;
        r.ok = true;
        r.status = 200;
        r.body = body;
        return r;
    }
};

TEST_F(HouseAdSourceTest, ShowsTheCreativeAsAPanelAndClosesIt) {
    server["http://127.0.0.1:9/ads/manifest.json"] =
        ok(R"J({"creatives":[{"title":"Try Rally","image":"rally.png","link":"https://example.com/rally"},
                            {"title":"Bad","image":"b.png","link":"javascript:alert(1)","kind":"banner"}]})J");
    server["http://127.0.0.1:9/ads/rally.png"] = ok("not a png");
    rt.build([] {});
    HouseAdSource src("house", "http://127.0.0.1:9/ads/manifest.json", transport());
    bool loaded = false;
    src.load(AdKind::Interstitial, [&](bool ok, const std::string&) { loaded = ok; });
    EXPECT_TRUE(loaded) << "a picture that does not decode still leaves a plain panel";
    EXPECT_EQ(asked.back(), "http://127.0.0.1:9/ads/rally.png");
    int closes = 0;
    // Adding the flag counts only closes reported as completed, so the later check for 1 covers
    // both the number of calls and the value passed.
    ASSERT_TRUE(src.show(AdKind::Interstitial, [&](bool done) { closes += done; }));
    GameObject* panel = rt.find("AdsCanvas/house/interstitial");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(rt.find("AdsCanvas/house/interstitial/Title")->getComponent<Text>()->text, "Try Rally");
    rt.find("AdsCanvas/house/interstitial/Close")->getComponent<Button>()->press();
    EXPECT_EQ(closes, 1);
    // Closing hides the panel but keeps the object, which is why the pointer found earlier can
    // still be read.
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(src.ready(AdKind::Interstitial)) << "a full-screen ad is used up";

    // The second creative names the banner kind, so it is the one used here. The table has no
    // reply for b.png, and the banner still shows.
    src.load(AdKind::Banner, {});
    ASSERT_TRUE(src.show(AdKind::Banner, {}));
    EXPECT_EQ(rt.find("AdsCanvas/house/banner/Open"), nullptr) << "a javascript: link is dropped";
}

TEST_F(HouseAdSourceTest, BadManifestsFailCleanly) {
    struct Case {
        const char* name;
        HttpResponse reply;
    };
    HttpResponse notFound = ok("{}");
    notFound.status = 404;
    const Case cases[] = {{"plain text", ok("line one\r\nline two")}, {"no list", ok(R"({"creatives":3})")},
                          {"empty list", ok(R"({"creatives":[]})")},   {"404", notFound},
                          {"no reply", HttpResponse{}}};
    rt.build([] {});
    for (const Case& c : cases) {
        server["http://h/m.json"] = c.reply;
        HouseAdSource src("house", "http://h/m.json", transport());
        // The two flags start at the values that would fail the checks, so a callback that never
        // comes is told apart from one that reports failure.
        bool called = false, loaded = true;
        src.load(AdKind::Interstitial, [&](bool ok, const std::string&) { called = true; loaded = ok; });
        EXPECT_TRUE(called) << c.name;
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_FALSE(src.show(AdKind::Interstitial, {})) << c.name;
    }
}

TEST(AdsSettings, AddressesAreEmptyByDefaultAndTheUserMayPointThemAtAServer) {
    GameSettings shipped;
    std::string error;
    ASSERT_TRUE(GameSettings::load(GameSettings::baseFileIn(DERBY_DATA_DIR), "", shipped, &error)) << error;
    EXPECT_EQ(shipped.adsUrl, "");
    EXPECT_EQ(shipped.adsUrl2, "");
    struct Case {
        const char* user;
        bool loads;
        const char* adsUrl;
    };
    // An empty address is accepted and leaves ads off. A script link, a file link and a number are
    // refused, and adsUrl2 is held to the same rule as adsUrl.
    const Case cases[] = {{R"({"adsUrl": "http://127.0.0.1:8080/ads.json"})", true, "http://127.0.0.1:8080/ads.json"},
                          {R"({"adsUrl": ""})", true, ""},
                          {R"({"adsUrl": "javascript:void"})", false, ""},
                          {R"({"adsUrl2": "file:///etc/passwd"})", false, ""},
                          {R"({"adsUrl": 7})", false, ""}};
    support::TempDir dir;
    for (const Case& c : cases) {
        dir.write("user.json", c.user);
        GameSettings s;
        error.clear();
        EXPECT_EQ(GameSettings::load(GameSettings::baseFileIn(DERBY_DATA_DIR), dir.file("user.json"), s, &error), c.loads)
            << c.user << " " << error;
        // A refused file must also explain itself, and the wrong type gives the same wording as a
        // bad scheme.
        if (c.loads) EXPECT_EQ(s.adsUrl, c.adsUrl);
        else EXPECT_NE(error.find("not a usable address"), std::string::npos) << error;
    }
}

TEST(HouseAdSourceResolve, PicturesSitNextToTheManifest) {
    EXPECT_EQ(HouseAdSource::resolve("http://h:1/a/m.json", "p.png"), "http://h:1/a/p.png");
    EXPECT_EQ(HouseAdSource::resolve("http://h:1/a/m.json", "https://x/p.png"), "https://x/p.png");
    EXPECT_EQ(HouseAdSource::resolve("http://h:1", "p.png"), "http://h:1/p.png");
}

// The app's configuration against real servers: two addresses, the interstitials
// alternate between them, and a broken picture or a dead second server only costs its ad.
TEST_F(AdsCallingManagerTest, HouseAdsFromTwoRealServersAlternate) {
    support::TestHttpServer one, two;
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start());
    one.route("/ads/manifest.json", 200, R"({"creatives":[{"title":"One","image":"p.png"}]})", "application/json");
    one.route("/ads/p.png", 200, support::writePng(40, 20, 6, 8, false), "image/png");
    two.route("/m.json", 200, R"({"creatives":[{"title":"Two"}]})", "application/json");
    AdsCallingManager::configure(one.url("/ads/manifest.json"), two.url("/m.json"));
    rt.build([&] { ads = &GameObject::create("AdsCallingManager").addComponent<AdsCallingManager>(); });
    // Delivers replies and runs frames until the condition holds or 20 seconds pass. The condition
    // is evaluated once more at the end, so the result reflects the actual state rather than
    // whether time ran out.
    auto deliverUntil = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            HttpClient::deliver();
            rt.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(deliverUntil([&] {
        return ads->primary()->ready(AdKind::Interstitial) && ads->secondary()->ready(AdKind::Interstitial) &&
               ads->primary()->ready(AdKind::Banner);
    }));
    EXPECT_EQ(one.hits("/ads/p.png"), 3) << "the interstitial's and both banners' pictures";
    EXPECT_GE(one.hits("/ads/manifest.json"), 1) << "the connectivity check asks the first ads address";
    at("pause", {"showAdds"});
    GameObject* first = rt.find("AdsCanvas/house/interstitial");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rt.find("AdsCanvas/house/interstitial/Title")->getComponent<Text>()->text, "One");
    const Image* picture = first->getComponent<Image>();
    EXPECT_FALSE(picture->sprite.empty()) << "the decoded picture fills the panel";
    EXPECT_EQ(picture->color.r, 1.0f);
    EXPECT_EQ(rt.find("AdsCanvas/house/interstitial/Close/Label")->getComponent<Text>()->text, "Close");
    rt.find("AdsCanvas/house/interstitial/Close")->getComponent<Button>()->press();
    at("level failed", {"showAdds"});
    ASSERT_NE(rt.find("AdsCanvas/house2/interstitial"), nullptr);
    EXPECT_EQ(rt.find("AdsCanvas/house2/interstitial/Title")->getComponent<Text>()->text, "Two");
    // Stopped before the panel is closed, because closing starts the reload that has to meet a
    // dead server.
    two.stop();
    rt.find("AdsCanvas/house2/interstitial/Close")->getComponent<Button>()->press();
    // No pending requests means the reload has been answered, so the readiness and journal checks
    // below cannot run too early.
    ASSERT_TRUE(deliverUntil([&] { return HttpClient::pending() == 0; }));
    EXPECT_FALSE(ads->secondary()->ready(AdKind::Interstitial)) << "its server is gone";
    const auto lines = journal();
    // Matches only the start of the result, as the rest of the failure text may vary.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const Line& l) { return l.source == "house2" && l.result.rfind("failed", 0) == 0; }),
              lines.end());
    HttpClient::shutdown();
}

} // namespace
