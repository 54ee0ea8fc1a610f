// Whole game sessions (derby script) sending their analytics events to a server on 127.0.0.1
// that is down, then comes back while the game runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "engine/platform/EventJournal.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The server's side: every sequence number of every batch that arrived, repeats kept.
struct Receiver {
    std::mutex m;
    std::vector<uint64_t> received;
    void attach(support::TestHttpServer& server) {
        server.route("/events", [this](const support::TestHttpServer::Request& r) {
            support::TestHttpServer::Reply reply;
            if (r.method != "POST") {
                reply.status = 405;
                return reply;
            }
            std::lock_guard<std::mutex> lock(m);
            for (auto& line : nlohmann::json::parse(r.body)) received.push_back(line["seq"].get<uint64_t>());
            return reply;
        });
    }
};

int runScript(const support::TempDir& dir, const std::string& script, const std::string& name) {
    const std::string path = dir.file(name + ".derby");
    std::ofstream(path) << script;
    const std::string cmd = std::string(DERBY_BINARY) + " script " + path + " --data-dir " + dir.file("data") + " > " +
                            dir.file(name + ".out") + " 2>&1";
    return std::system(cmd.c_str());
}

TEST(AnalyticsSession, EventsMadeWhileTheServerIsDownArriveOnceItIsBackAndNoneIsLostOrSentTwice) {
    support::TempDir dir;
    support::TestHttpServer server;
    Receiver receiver;
    receiver.attach(server);
    ASSERT_TRUE(server.start());
    const int port = server.port();
    server.stop(); // down from the start
    std::filesystem::create_directories(dir.file("data"));
    std::ofstream(dir.file("data/settings.json")) << nlohmann::json{{"analyticsUrl", server.url("/events")}}.dump();

    // A session with a win and a failure while nothing answers: the events are kept.
    const std::string winAndFail = slurp(std::string(DERBY_TEST_DIR) + "/scripts/analytics_win_fail.derby");
    ASSERT_FALSE(winAndFail.empty());
    ASSERT_EQ(runScript(dir, winAndFail + "wait-real 0.5\n", "first"), 0) << slurp(dir.file("first.out"));
    const auto kept = engine::EventJournal::readFile(dir.file("data/analytics.jsonl"));
    ASSERT_GE(kept.size(), 4u) << "mode choice, level start, win, failure";
    EXPECT_TRUE(receiver.received.empty());

    // The next session starts with the server still down; it comes back a second later,
    // and the uploader's retry delivers the backlog while the game runs.
    std::thread restart([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_TRUE(server.start(port));
    });
    const int second = runScript(dir, "start\nwait-real 7\n", "second");
    restart.join();
    ASSERT_EQ(second, 0) << slurp(dir.file("second.out"));
    server.stop();

    std::set<uint64_t> journaled;
    for (const auto& e : engine::EventJournal::readFile(dir.file("data/analytics.jsonl"))) journaled.insert(e.seq);
    const std::set<uint64_t> arrived(receiver.received.begin(), receiver.received.end());
    EXPECT_EQ(arrived, journaled) << "every event of both sessions arrived";
    EXPECT_EQ(receiver.received.size(), arrived.size()) << "a batch the server acknowledged is never sent again";
    EXPECT_EQ(*journaled.begin(), 1u);
    EXPECT_EQ(*journaled.rbegin(), journaled.size()) << "sequence numbers run on across sessions without a gap";
}

} // namespace

namespace {

// The ad moments of a whole session with house ads served from 127.0.0.1: the same journey
// as the script that checks them with ads off, each moment now served by the house source,
// in the order the moments happen.
TEST(AdsSession, EveryAdMomentOfASessionIsServedAndJournaledInOrder) {
    support::TempDir dir;
    support::TestHttpServer server;
    ASSERT_TRUE(server.start());
    server.route("/ads/manifest.json", 200,
                 R"({"creatives":[{"title":"Rally Kings","link":"https://example.com/rally"},{"title":"Trucks"}]})",
                 "application/json");
    std::filesystem::create_directories(dir.file("data"));
    std::ofstream(dir.file("data/settings.json")) << nlohmann::json{{"adsUrl", server.url("/ads/manifest.json")}}.dump();
    std::string script = slurp(std::string(DERBY_TEST_DIR) + "/scripts/ads_moments.derby");
    ASSERT_FALSE(script.empty());
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + to.size()))
            script.replace(at, from.size(), to);
    };
    replaceAll(R"(\"source\":\"none\")", R"(\"source\":\"house\")");
    replaceAll(R"(,\"result\":\"off\")", "");
    // The first check and the loads it starts answer in real time.
    replaceAll("start\nwait 0.2\n", "start\nwait-real 1\n");
    ASSERT_EQ(runScript(dir, script, "ads"), 0) << slurp(dir.file("ads.out"));

    std::vector<std::string> moments;
    std::ifstream in(dir.file("data/ads.jsonl"));
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["source"] == "connectivity") {
            EXPECT_EQ(j["result"].get<std::string>().rfind("online", 0), 0u) << line;
            continue;
        }
        // What each moment did, not the loads running behind: an interstitial asked for before
        // its replacement came in is "none ready", a moment all the same.
        const std::string result = j["result"];
        if (j["moment"] == "-" || (result != "shown" && result != "hidden" && result != "none ready")) continue;
        const std::string m = j["moment"];
        if (moments.empty() || moments.back() != m) moments.push_back(m);
    }
    // The next level starts a new match (its HUD hides the banner again); home opens the menu.
    const std::vector<std::string> expected = {
        "menu opens",     "exit panel opens", "level list opens", "level starts", "gameplay loads",
        "match starts",   "pause",            "resume",           "level complete", "next level",
        "match starts",   "level failed",     "home",             "menu opens"};
    EXPECT_EQ(moments, expected);
}

} // namespace
