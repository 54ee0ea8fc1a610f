/*
 * Runs the HTTP client, and the reachability probes delivered through it, against a local server
 * that each test scripts with its own routes. A request handed to `send` has its callback run by a
 * later `deliver()`, so the tests pump deliveries themselves, or let a runtime's frames do it, and
 * then check what the callbacks stored. The client is used through static calls and outlives a
 * single test, which is why the fixture clears it after each one. The cases cover replies, size
 * and time limits, redirects, refused schemes, cancelling, threading, shutdown, probes in a paused
 * game and TLS failures.
 */
#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpSystem.h"
#include "engine/net/Reachability.h"
#include "engine/store/Prefs.h"

#include "support/TempDir.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <optional>
#include <thread>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using support::TestHttpServer;

namespace {

// Runs deliveries, as the frame loop does, until `done` holds or a generous wall-clock limit
// passes (the limit only keeps a broken build from hanging; no test measures time with it).
template <typename Pred>
bool deliverUntil(Pred done, int limitMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        // The predicate is tested before the clock, so a condition that already holds returns true
        // without delivering anything.
        if (std::chrono::steady_clock::now() > until) return false;
        HttpClient::deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Gives each test a freshly started server, plus blocking helpers that turn the callback interface
// into a plain return value. GoogleTest builds a new fixture object per test, so routes, hit
// counts and connection counts do not carry over.
class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override {
        // The test body has returned by now, and its callbacks may hold references to locals that
        // are gone. Probes and requests are therefore dropped here, not left for the next test's
        // `deliver()` to run. The server stops last, after the client has let go of its
        // connections.
        engine::Reachability::reset();
        HttpClient::shutdown();
        server.stop();
    }

    // One request through to its result.
    HttpResponse fetch(HttpRequest r) {
        // Empty until the callback has run, which tells "no result yet" apart from a failed
        // response.
        std::optional<HttpResponse> got;
        HttpClient::send(std::move(r), [&](const HttpResponse& res) { got = res; });
        // EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used in
        // a function that returns one. After a timeout the caller gets a default-constructed
        // response.
        EXPECT_TRUE(deliverUntil([&] { return got.has_value(); }));
        return got.value_or(HttpResponse{});
    }
    HttpResponse get(const std::string& path) {
        HttpRequest r;
        r.url = server.url(path);
        return fetch(std::move(r));
    }

    TestHttpServer server;
};

TEST_F(HttpClientTest, GetReturnsStatusBodyAndType) {
    server.route("/feed.txt", 200, "one\ntwo\n", "text/plain");
    server.route("/missing", 404, "nope");
    const HttpResponse ok = get("/feed.txt");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "one\ntwo\n");
    EXPECT_EQ(ok.contentType, "text/plain");
    EXPECT_EQ(ok.finalUrl, server.url("/feed.txt"));
    // A reply with an error status is still a reply.
    const HttpResponse missing = get("/missing");
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    server.route("/events", [](const TestHttpServer::Request&) {
        TestHttpServer::Reply r;
        r.status = 201;
        r.body = "stored";
        return r;
    });
    HttpRequest r;
    r.method = "POST";
    r.url = server.url("/events");
    r.body = std::string(100000, 'e'); // large enough that curl would ask for 100-continue
    r.headers.emplace_back("Content-Type", "application/json");
    // Passes a copy, so `r.body` is still there to compare with what the server received.
    const HttpResponse res = fetch(r);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, "stored");
    // Fatal on mismatch, since the next line indexes the first element. It also shows that the
    // body was posted exactly once.
    ASSERT_EQ(server.bodies("/events").size(), 1u);
    EXPECT_EQ(server.bodies("/events")[0], r.body);
    EXPECT_EQ(server.requests().back().headers["content-type"], "application/json");
}

TEST_F(HttpClientTest, HugeBodyIsRefusedWithBoundedMemory) {
    // 100 MB, declared and undeclared: the declared one is refused up front, the other is cut
    // off in the write callback once it passes the cap.
    server.routeGenerated("/big", 100u << 20, true);
    server.routeGenerated("/big-chunked", 100u << 20, false);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        HttpRequest r;
        r.url = server.url(path);
        // The cap is 1 MiB against 100 MiB on offer, so a client that stored the whole body before
        // checking would show up in the memory figure below.
        r.maxBytes = 1u << 20;
        const HttpResponse res = fetch(r);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.error, HttpClient::TooLarge);
        EXPECT_TRUE(res.body.empty());
    }
    // A HEAD of it is answered: the declared length of a body never sent is no fault.
    HttpRequest head;
    head.method = "HEAD";
    head.url = server.url("/big");
    head.maxBytes = 1u << 20;
    const HttpResponse headRes = fetch(head);
    EXPECT_TRUE(headRes.ok) << headRes.error;
    EXPECT_EQ(headRes.status, 200);
    rusage after{};
    // The peak never goes down, so the difference is the growth beyond whatever the process had
    // already reached. The limit of 30 * 1024 KiB is 30 MiB.
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB: the peak grew by far less than the 100 MB that was offered.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 30 * 1024);
}

TEST_F(HttpClientTest, TrickleHitsTheTotalTimeout) {
    server.routeTrickle("/slow", 1000, 1000);
    HttpRequest r;
    r.url = server.url("/slow");
    // Well under the 20 s that `deliverUntil` allows, so it is the client's own limit that has to
    // end the request.
    r.totalTimeoutMs = 1500;
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.error, HttpClient::Timeout);
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    server.routeSilent("/hang");
    HttpRequest r;
    r.url = server.url("/hang");
    r.totalTimeoutMs = 800;
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.error, HttpClient::Timeout);
    // No status line ever arrived, so the status stays 0; a 404, by contrast, counts as a reply
    // with `ok` set.
    EXPECT_EQ(res.status, 0);
}

TEST_F(HttpClientTest, RedirectsFollowedUpToThreeAndOnlyToHttp) {
    server.route("/end", 200, "arrived");
    // /r3 -> /r2 -> /r1 -> /end is three redirects; /r4 is one more.
    server.routeRedirect("/r1", server.url("/end"));
    server.routeRedirect("/r2", server.url("/r1"));
    server.routeRedirect("/r3", server.url("/r2"));
    server.routeRedirect("/r4", server.url("/r3"));
    server.routeRedirect("/to-file", "file:///etc/passwd");
    server.routeRedirect("/to-ftp", "ftp://127.0.0.1/x");
    struct Case {
        const char* path;
        bool ok;
        // A `std::string`, so that errors are compared by content and not by pointer.
        std::string error;
    };
    const Case cases[] = {
        {"/r3", true, ""},
        {"/r4", false, HttpClient::TooManyRedirects},
        {"/to-file", false, HttpClient::RefusedScheme},
        {"/to-ftp", false, HttpClient::RefusedScheme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse res = get(c.path);
        EXPECT_EQ(res.ok, c.ok);
        EXPECT_EQ(res.error, c.error);
        if (c.ok) {
            EXPECT_EQ(res.body, "arrived");
            EXPECT_EQ(res.finalUrl, server.url("/end"));
        } else {
            // Lines of /etc/passwd commonly include one starting with "root:", so finding it would
            // mean that the redirect had read the local file.
            EXPECT_EQ(res.body.find("root:"), std::string::npos);
        }
    }
}

TEST_F(HttpClientTest, OtherSchemesRefusedWithoutConnecting) {
    const int before = server.connections();
    // The ftp entry points at the test server's own port, so an attempt to connect would raise the
    // count checked below. The entry with leading spaces shows that a URL is refused as given, not
    // trimmed first, and the empty one that a missing scheme is refused too.
    const std::vector<std::string> urls = {"file:///etc/passwd", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/",
                                  "javascript:alert(1)", "-http://x", "", "gopher://127.0.0.1/",
                                  "  http://127.0.0.1/"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        HttpRequest r;
        r.url = url;
        const HttpResponse res = fetch(r);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.error, HttpClient::RefusedScheme);
    }
    EXPECT_EQ(server.connections(), before);
}

TEST_F(HttpClientTest, UnknownMethodRefused) {
    HttpRequest r;
    r.method = "DELETE";
    r.url = server.url("/");
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    // The method is rejected before any connection is opened. Which error is reported is left open
    // here.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HttpClientTest, CancelledCallbackNeverRuns) {
    server.routeSilent("/hang");
    server.route("/quick", 200, "q");
    bool hangRan = false, quickRan = false, otherRan = false;
    HttpRequest r;
    r.url = server.url("/hang");
    // `send` returns a nonzero id, which `cancel` takes later. `r` is passed as an lvalue and
    // reused for the next requests with another URL.
    const uint64_t hang = HttpClient::send(r, [&](const HttpResponse&) { hangRan = true; });
    r.url = server.url("/quick");
    const uint64_t quick = HttpClient::send(r, [&](const HttpResponse&) { quickRan = true; });
    // This request is never cancelled. Its callback shows that deliveries did take place, so the
    // two silent callbacks were really suppressed and not just late.
    HttpClient::send(r, [&](const HttpResponse&) { otherRan = true; });
    EXPECT_NE(hang, 0u);
    // Nothing has been delivered yet, so all three count as pending, even if a quick reply has
    // already come in.
    EXPECT_EQ(HttpClient::pending(), 3);
    // Cancelled once in flight, and once after its result arrived but before delivery: wait
    // without delivering, or the quick result could be handed over before its cancel.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((server.hits("/hang") < 1 || server.hits("/quick") < 2) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(server.hits("/hang"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the quick replies are read
    HttpClient::cancel(hang);
    HttpClient::cancel(quick);
    ASSERT_TRUE(deliverUntil([&] { return otherRan; }));
    EXPECT_FALSE(hangRan);
    EXPECT_FALSE(quickRan);
    // Cancelled requests must leave the count as well, not only the delivered one.
    EXPECT_EQ(HttpClient::pending(), 0);
}

TEST_F(HttpClientTest, CallbacksRunOnlyOnTheDeliveringThread) {
    server.route("/a", 200, "a");
    // Filled without a lock, which is sound only because the callbacks are expected to run on the
    // thread that calls `deliver()`.
    std::vector<std::thread::id> ran;
    for (int i = 0; i < 5; ++i) {
        HttpRequest r;
        r.url = server.url("/a");
        HttpClient::send(r, [&](const HttpResponse&) { ran.push_back(std::this_thread::get_id()); });
    }
    // A refused URL fails without a network exchange, and its callback must run on this thread
    // too. With the five good requests that makes the six results awaited below.
    HttpRequest bad;
    bad.url = "file:///etc/passwd";
    HttpClient::send(bad, [&](const HttpResponse&) { ran.push_back(std::this_thread::get_id()); });
    ASSERT_TRUE(deliverUntil([&] { return ran.size() == 6; }));
    for (auto id : ran) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(HttpClientTest, NothingRunsWithoutDeliver) {
    server.route("/a", 200, "a");
    bool ran = false;
    HttpRequest r;
    r.url = server.url("/a");
    HttpClient::send(r, [&](const HttpResponse&) { ran = true; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.hits("/a") == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The server has seen the request by now; the pause gives the client time to read the reply.
    // If `ran` is still false afterwards, it is because nobody called `deliver()`.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
    HttpClient::deliver();
    // Keeps delivering in case the reply had not been read by the time of the single call above.
    ASSERT_TRUE(deliverUntil([&] { return ran; }));
}

TEST_F(HttpClientTest, ManyRequestsAtOnce) {
    // Each reply repeats its own target, so a result handed to the wrong callback shows up as a
    // wrong number.
    server.route("/echo", [](const TestHttpServer::Request& q) {
        TestHttpServer::Reply r;
        r.body = q.target;
        return r;
    });
    constexpr int N = 60;
    // Sized up front, so replies can fill their slots in whatever order they arrive.
    std::vector<std::string> got(N);
    int done = 0;
    for (int i = 0; i < N; ++i) {
        HttpRequest r;
        r.url = server.url("/echo?n=" + std::to_string(i));
        // `i` is captured by value because the callback runs after the loop has moved on; the
        // other captures are references to locals that outlive the wait.
        HttpClient::send(r, [&, i](const HttpResponse& res) {
            got[i] = res.body;
            ++done;
        });
    }
    ASSERT_TRUE(deliverUntil([&] { return done == N; }));
    for (int i = 0; i < N; ++i) EXPECT_EQ(got[i], "/echo?n=" + std::to_string(i));
    EXPECT_EQ(HttpClient::pending(), 0);
}

// A program that ends with a download in flight and no shutdown() (an early exit) ends
// cleanly instead of being killed for leaving a running thread behind.
TEST_F(HttpClientTest, AnExitWithADownloadInFlightEndsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    // Forked while the server's threads run: under ASan the allocator's lock can be held at
    // the fork, and the child then never gets as far as its download (seen to hang for
    // minutes). The default build runs it.
    GTEST_SKIP() << "fork of a threaded process under AddressSanitizer";
#endif
    server.routeSilent("/hang");
    HttpClient::shutdown(); // no worker in this process to copy into the child
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HttpRequest r;
        r.url = server.url("/hang");
        HttpClient::send(r, [](const HttpResponse&) {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.hits("/hang") < 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // `std::exit` runs static destructors but does not unwind the stack, so the fixture's
        // `TearDown`, and the `shutdown()` in it, never run in the child.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Destroying a `std::thread` that is still joinable calls `std::terminate`, which by default
    // aborts. The child would then end by a signal and `WIFEXITED` would be false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(HttpClientTest, ShutdownDropsQueuedAndSendWorksAfter) {
    server.routeSilent("/hang");
    server.route("/a", 200, "a");
    bool hangRan = false;
    HttpRequest r;
    r.url = server.url("/hang");
    HttpClient::send(r, [&](const HttpResponse&) { hangRan = true; });
    // Makes sure the request has reached the server, so that `shutdown()` meets a transfer in
    // progress.
    ASSERT_TRUE(deliverUntil([&] { return server.hits("/hang") == 1; }));
    HttpClient::shutdown();
    EXPECT_EQ(HttpClient::pending(), 0);
    // Would run the callback if the shutdown had left a result queued.
    HttpClient::deliver();
    EXPECT_FALSE(hangRan);
    // The next `send` has to bring the client back up by itself; there is no separate start call.
    EXPECT_EQ(get("/a").body, "a");
}

TEST_F(HttpClientTest, CallbackMaySendAgain) {
    server.route("/a", 200, "a");
    std::string second;
    HttpRequest r;
    r.url = server.url("/a");
    HttpClient::send(r, [&](const HttpResponse&) {
        // Runs inside `deliver()`, so the client has to accept a new request while it is handing
        // out results. `r` and `second` are the test's own locals and stay valid until the wait
        // below ends.
        HttpClient::send(r, [&](const HttpResponse& res) { second = res.body; });
    });
    ASSERT_TRUE(deliverUntil([&] { return !second.empty(); }));
    EXPECT_EQ(second, "a");
}

TEST_F(HttpClientTest, ConnectFailureReported) {
    // Kept to build a URL that nobody answers, and to restart the server on the same port
    // afterwards.
    const int port = server.port();
    server.stop(); // nothing listens there now
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.status, 0);
    // Only the presence of an error is checked, not which one.
    EXPECT_FALSE(res.error.empty());
    ASSERT_TRUE(server.start(port)); // and the fixture can come back on the same address
    server.route("/a", 200, "back");
    EXPECT_EQ(get("/a").body, "back");
}

TEST_F(HttpClientTest, ReachabilityProbeUsesWallClockAndJoinsInFlight) {
    server.route("/ping", 200, "");
    server.routeSilent("/hang");
    struct Case {
        std::string path;
        bool reachable;
    };
    for (const Case& c : {Case{"/ping", true}, Case{"/hang", false}}) {
        SCOPED_TRACE(c.path);
        const std::string url = server.url(c.path);
        const int hitsBefore = server.hits(c.path);
        int calls = 0;
        // Starts as the opposite of the expected answer, so a callback that failed to pass on its
        // result would be noticed.
        bool reachable = !c.reachable;
        // Three probes of one URL with a limit of 500 ms. The later two must join the first: each
        // callback is called, yet the server sees a single request.
        for (int i = 0; i < 3; ++i)
            engine::Reachability::probe(url, 500, [&](bool ok, long) {
                reachable = ok;
                ++calls;
            });
        // Still in flight even if the server has already answered, because a probe ends only when
        // its result is delivered.
        EXPECT_TRUE(engine::Reachability::inFlight(url));
        // No game frames, no game time: only deliveries, as in a paused game.
        ASSERT_TRUE(deliverUntil([&] { return calls == 3; }));
        EXPECT_EQ(reachable, c.reachable);
        EXPECT_FALSE(engine::Reachability::inFlight(url));
        EXPECT_EQ(server.hits(c.path) - hitsBefore, 1); // one probe, three waiting
        EXPECT_EQ(server.requests().back().method, "HEAD");
    }
}

TEST_F(HttpClientTest, ProbeAfterShutdownStartsAnew) {
    server.route("/ping", 200, "");
    const std::string url = server.url("/ping");
    engine::Reachability::probe(url, 2000, [](bool, long) {});
    HttpClient::shutdown(); // drops the probe in flight
    bool reachable = false;
    long ms = 0;
    // If the dropped probe still counted as in flight, this one would join it and wait for a
    // result that never comes.
    engine::Reachability::probe(url, 2000, [&](bool ok, long elapsed) {
        reachable = ok;
        ms = elapsed;
    });
    ASSERT_TRUE(deliverUntil([&] { return reachable; }));
    // `ms` starts at 0, so this needs the callback to report at least 1 ms, even for a quick
    // answer over loopback.
    EXPECT_GE(ms, 1);
}

TEST_F(HttpClientTest, PausedGameFramesDeliverProbesAndDownloads) {
    // The frame loop of a paused game (time scale 0) with HttpSystem: the probe of a silent
    // address still ends on the wall clock, and a download arrives through lateFrame.
    engine::Prefs::resetForTests();
    engine::Runtime rt;
    rt.addSystem<engine::HttpSystem>();
    engine::Time::setTimeScale(0);
    server.routeSilent("/hang");
    server.route("/a", 200, "a");
    // `reachable` starts true, so only a callback that reports failure can satisfy the check
    // below.
    bool probed = false, reachable = true;
    engine::Reachability::probe(server.url("/hang"), 300, [&](bool ok, long) {
        probed = true;
        reachable = ok;
    });
    std::string body;
    HttpRequest r;
    r.url = server.url("/a");
    HttpClient::send(r, [&](const HttpResponse& res) { body = res.body; });
    const double gameTime = engine::Time::time();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(probed && !body.empty()) && std::chrono::steady_clock::now() < until) {
        // Nothing here calls `HttpClient::deliver()` directly; both results must come through the
        // system's own frame work. The 1/60 s step is scaled by 0, so game time stands still.
        rt.frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The time scale is set through a static call and would otherwise stay at 0 for the tests that
    // follow.
    engine::Time::setTimeScale(1);
    EXPECT_TRUE(probed);
    EXPECT_FALSE(reachable);
    EXPECT_EQ(body, "a");
    EXPECT_EQ(engine::Time::time(), gameTime); // no game time passed meanwhile
}

// An HTTPS server with a self-signed certificate for 127.0.0.1 (openssl s_server, started
// and ended by the test).
class SelfSignedServer {
public:
    // Makes the key and certificate, starts the server and waits until it accepts connections. If
    // a step fails, `ok()` returns false, so the caller can skip the test.
    explicit SelfSignedServer(const support::TempDir& dir) {
        const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                 "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                 key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        port_ = freePort();
        const std::string portText = std::to_string(port_);
        std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-www", "-accept", portText,
                                         "-cert", cert, "-key", key};
        // `posix_spawnp` wants a null-terminated array of mutable pointers. They point into the
        // strings in `args`, so that vector must not change or go away before the spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child gets /dev/null for input, output and errors, which detaches it from the
        // terminal and keeps its messages out of the test log.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        // `posix_spawnp` returns an error number instead of setting `errno`. `pid_` is put back to
        // -1 because its content is not defined after a failure.
        if (posix_spawnp(&pid_, "openssl", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // Ready once it accepts.
        for (int i = 0; i < 500 && pid_ > 0 && !accepts(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~SelfSignedServer() {
        // The guard matters: `kill` with a pid of -1 would signal every process the user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child so that it does not remain as a zombie, and makes sure it has ended
            // before the destructor returns.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() { return pid_ > 0 && accepts(); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    // Binds to port 0, which lets the kernel choose an unused port, then reads the choice back
    // with `getsockname`. The socket is closed before returning so that the openssl process can
    // bind the port itself.
    static int freePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }
    // Checks readiness by opening a TCP connection and closing it at once; no TLS handshake takes
    // place.
    bool accepts() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(HttpClientTest, SelfSignedCertificateRefused) {
    support::TempDir dir;
    // Declared after `dir`, so it is destroyed first and the server has ended before the directory
    // with its key and certificate goes.
    SelfSignedServer tls(dir);
    if (!tls.ok()) GTEST_SKIP() << "no openssl to serve TLS";
    HttpRequest r;
    r.url = tls.url();
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.error, HttpClient::Untrusted);
    // The certificate is rejected during the handshake, before any HTTP is exchanged, so there is
    // neither a status nor a body.
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(res.body.empty());
}

TEST_F(HttpClientTest, HttpsToAPlainServerFails) {
    server.route("/a", 200, "a");
    HttpRequest r;
    r.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/a";
    // The server speaks plain HTTP, so the TLS handshake cannot succeed. The short limit bounds
    // the wait if both sides sit waiting for each other, and since the failure may take either
    // form, the error is not checked.
    r.totalTimeoutMs = 1000;
    const HttpResponse res = fetch(r);
    EXPECT_FALSE(res.ok);
    EXPECT_TRUE(res.body.empty());
}

} // namespace
