/*
 * Checks how a probe's answer and reply time become online or offline, and how the ad facade acts
 * on that. The checker passes its probe a callback and turns what comes back into a result for the
 * caller, one check at a time. The facade tests replace the probe and both ad sources through
 * static setters, which has to happen before the facade is built because it checks as soon as it
 * starts. They then move game time forward and read the calls the sources recorded. The last test
 * uses a real probe and real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/ads/AdLog.h"
#include "engine/ads/RecordingAdSource.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Reachability.h"
#include "game/ads/AdsCallingManager.h"
#include "game/ads/ConnectivityChecker.h"
#include "support/GameSceneTest.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

using namespace engine;

namespace {

// Both limits are inclusive: 1 and 219 ms are online, 0 and 220 ms are not. A quick time does not
// help without an answer, as the 12 ms case shows.
TEST(ConnectivityChecker, ReplyTimesFrom1To219MsCountAsOnline) {
    struct Case {
        bool answered;
        long ms;
        bool online;
    };
    const Case cases[] = {{true, 0, false},   {true, 1, true},    {true, 219, true},
                          {true, 220, false}, {false, 12, false}, {true, 999, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ConnectivityChecker::countsAsOnline(c.answered, c.ms), c.online) << c.answered << " " << c.ms;
}

// The fake probe only stores its callback, so the test decides when a check ends. The dropped
// check is not queued either: its caller never hears back, which is why just one result exists
// after the first reply.
TEST(ConnectivityChecker, ACheckWhileOneRunsIsDroppedAndALateReplyIsOffline) {
    std::vector<std::function<void(bool, long)>> probes;
    ConnectivityChecker check([&](const std::string&, long timeoutMs, std::function<void(bool, long)> cb) {
        EXPECT_EQ(timeoutMs, 1000);
        probes.push_back(std::move(cb));
    });
    check.address = "http://127.0.0.1:9/";
    std::vector<std::pair<bool, long>> results;
    auto record = [&](bool online, long ms) { results.emplace_back(online, ms); };
    check.CheckInternetConnection(record);
    check.CheckInternetConnection(record);
    ASSERT_EQ(probes.size(), 1u) << "the second check is dropped";
    EXPECT_TRUE(check.busy);
    probes[0](true, 1000); // answered, but only when the second was over
    EXPECT_FALSE(check.busy);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].first);
    check.CheckInternetConnection(record);
    ASSERT_EQ(probes.size(), 2u) << "once the first ended, a new check starts";
}

// Runs the facade against a scripted probe and two recording ad sources. The setters are static
// and outlive a test, so the connectivity setting is set again on the way out.
class ConnectivityFacadeTest : public support::GameSceneTest {
protected:
    support::TempDir tmp;
    Runtime rt;
    // Borrowed pointers. The sources themselves are handed over in the set-up, and the tests only
    // look at them.
    RecordingAdSource* a = nullptr;
    RecordingAdSource* b = nullptr;
    AdsCallingManager* ads = nullptr;
    bool online = false;
    int probes = 0;

    void SetUp() override {
        GameSceneTest::SetUp();
        // Static, so a pointer to an earlier test's facade would otherwise still be there.
        AdsCallingManager::AdsInstance = nullptr;
        AdLog::openFile(tmp.file("ads.jsonl"));
        // Answers at once and always with 40 ms, which is inside the online range, so the flag
        // alone decides the outcome.
        AdsCallingManager::useConnectivity("probe", [this](const std::string&, long, std::function<void(bool, long)> cb) {
            ++probes;
            cb(online, 40);
        });
        auto pa = std::make_unique<RecordingAdSource>("A");
        auto pb = std::make_unique<RecordingAdSource>("B");
        a = pa.get();
        b = pb.get();
        AdsCallingManager::useSources(std::move(pa), std::move(pb));
    }
    void TearDown() override {
        AdLog::close();
        AdsCallingManager::useConnectivity("");
        GameSceneTest::TearDown();
    }
    void startFacade() {
        rt.build([&] { ads = &GameObject::create("AdsCallingManager").addComponent<AdsCallingManager>(); });
        rt.runFrames(1);
    }
    // Uses coarse frames of 0.1 s, so ten seconds take about 100 frames. The setting stays in
    // force afterwards.
    void gameSeconds(double s) {
        rt.setFrameDelta(0.1f);
        rt.advance(s);
    }
    // Counts calls that begin with "load". Searching backwards from position 0 can only match at
    // the start, so "show smallbanner" is not counted.
    size_t loads(const RecordingAdSource* s) const {
        return std::count_if(s->calls.begin(), s->calls.end(), [](const std::string& c) { return c.rfind("load", 0) == 0; });
    }
};

TEST_F(ConnectivityFacadeTest, OfflineRequestsNothingAndTheCheckRepeatsEveryTenSeconds) {
    startFacade();
    EXPECT_EQ(probes, 1) << "the first check runs when the facade starts";
    EXPECT_FALSE(ads->GlobalPingFlag);
    EXPECT_EQ(loads(a) + loads(b), 0u);
    gameSeconds(9.5);
    EXPECT_EQ(probes, 1);
    gameSeconds(1);
    EXPECT_EQ(probes, 2);
    // Online now: each source is asked once for what stays loaded.
    online = true;
    gameSeconds(10);
    EXPECT_TRUE(ads->GlobalPingFlag);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"load interstitial", "load smallbanner", "show smallbanner", "load banner", "hide banner"}))
        << "the large banner is hidden as soon as it loads";
    EXPECT_EQ(b->calls, (std::vector<std::string>{"load interstitial"}));
    gameSeconds(10);
    EXPECT_EQ(loads(a), 3u) << "a later online check asks for nothing already asked for";
    // Going offline keeps the small banner up.
    online = false;
    gameSeconds(10);
    EXPECT_FALSE(ads->GlobalPingFlag);
    EXPECT_TRUE(a->showing(AdKind::SmallBanner));
    // Read while the log is still open, so entries must already have reached the file by now.
    std::ifstream in(tmp.file("ads.jsonl"));
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find(R"("source":"connectivity","kind":"check","result":"offline 40 ms")"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("source":"connectivity","kind":"check","result":"online 40 ms")"), std::string::npos) << all;
}

TEST_F(ConnectivityFacadeTest, AFailedInterstitialIsAskedForAgainAtTheNextOnlineCheck) {
    online = true;
    a->failLoads = true;
    startFacade();
    EXPECT_EQ(std::count(a->calls.begin(), a->calls.end(), "load interstitial"), 1);
    a->failLoads = false;
    // Just past the ten-second mark, so one more check has run and the count goes from 1 to 2.
    gameSeconds(10.1);
    EXPECT_EQ(std::count(a->calls.begin(), a->calls.end(), "load interstitial"), 2);
    EXPECT_TRUE(a->ready(AdKind::Interstitial));
}

// The real probe against a server that never answers: the wait is on the wall clock, so a
// check started while the game is paused still ends, offline, and the next one can run.
TEST_F(ConnectivityFacadeTest, ACheckDuringThePauseEndsOnTheWallClock) {
    support::TestHttpServer silent;
    ASSERT_TRUE(silent.start());
    silent.routeSilent("/ping");
    AdsCallingManager::useConnectivity(silent.url("/ping"));
    // A one-second limit counted in game time would now take 10000 real seconds, far beyond the
    // loop's limit of ten.
    Time::setTimeScale(0.0001f);
    startFacade();
    EXPECT_EQ(ads->checksDone, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ads->checksDone == 0 && std::chrono::steady_clock::now() < until) {
        HttpClient::deliver();
        rt.runFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ads->checksDone, 1) << "the check ended although game time hardly moved";
    EXPECT_FALSE(ads->GlobalPingFlag);
    // Time scale is global, so it is put back for the tests that follow.
    Time::setTimeScale(1);
    silent.stop();
    HttpClient::shutdown();
    Reachability::reset();
}

} // namespace
