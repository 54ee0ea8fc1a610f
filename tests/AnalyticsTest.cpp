/*
 * These tests follow an event from the game's call into a journal file, out of it in batches
 * through an uploader, and back as a reply that moves a cursor kept beside the file. A restart is
 * played by destroying the objects, or killing a child process, and opening the same folder again,
 * so only what reached the disk carries over. Most uploader tests answer requests by hand through
 * a fake transport; two use the real client against a local server. Events appended before the
 * folder is opened are held in memory, and nothing goes out until update is called.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "engine/net/EventUploader.h"
#include "engine/platform/EventJournal.h"
#include "game/ads/AdsBridge.h"
#include "game/services/Analytics.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

using engine::EventJournal;
using engine::EventUploader;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// Binary mode keeps the bytes as they lie on disk, so the size can be held against the journal's
// limits and the cursor text compared exactly. A file that cannot be opened gives an empty string,
// not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> eventsIn(const std::string& path) {
    std::vector<std::string> out;
    for (auto& e : EventJournal::readFile(path)) out.push_back(nlohmann::json::parse(e.line)["event"]);
    return out;
}

std::vector<uint64_t> seqsIn(const std::string& path) {
    std::vector<uint64_t> out;
    for (auto& e : EventJournal::readFile(path)) out.push_back(e.seq);
    return out;
}

// Stands in for the HTTP client: keeps each request until the test answers it, and records,
// like a server would, every sequence number it received.
struct FakeTransport {
    struct Pending {
        uint64_t id;
        HttpRequest request;
        engine::HttpClient::Callback done;
    };
    std::deque<Pending> pending;
    // Filled at the moment of sending, not of answering, so a batch whose reply never came is
    // listed here too.
    std::vector<uint64_t> received; // every seq of every batch that arrived, repeats kept
    uint64_t next = 1;

    // Gives the uploader its two functions, send and cancel. Both capture this object, so it must
    // outlive every uploader that was given them.
    EventUploader::Transport transport() {
        return {[this](HttpRequest r, engine::HttpClient::Callback cb) {
                    for (auto& line : nlohmann::json::parse(r.body)) received.push_back(line["seq"]);
                    // The id stored here is the same one returned on the next line, because next
                    // grows only after the return value is taken; cancel finds the request by it.
                    pending.push_back({next, std::move(r), std::move(cb)});
                    return next++;
                },
                [this](uint64_t id) { std::erase_if(pending, [id](const Pending& p) { return p.id == id; }); }};
    }
    // Answers the oldest request. A non-empty error stands for a failure without any HTTP reply,
    // so ok is false and the status is forced to 0 whatever was passed; an HTTP error such as 500
    // keeps ok true.
    void answer(long status, const std::string& error = "") {
        ASSERT_FALSE(pending.empty());
        Pending p = std::move(pending.front());
        // The request leaves the queue before its callback runs, so a callback that sends or
        // cancels finds the queue already in order.
        pending.pop_front();
        HttpResponse r;
        r.ok = error.empty();
        r.status = r.ok ? status : 0;
        r.error = error;
        p.done(r);
    }
};

// Kills the child if the test gives up on it first.
struct ChildGuard {
    // Set to 0 once the test has reaped the child itself. In the child fork returned 0, so there
    // the guard does nothing.
    pid_t pid;
    ~ChildGuard() {
        // With WNOHANG a result of 0 means the child still runs. If it has already ended, this
        // same call reaps it and no signal is sent.
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The client's worker must be stopped before the process ends.
struct HttpShutdown {
    ~HttpShutdown() { engine::HttpClient::shutdown(); }
};

// The names and the field i start again from 0 at each call; only the sequence numbers, which the
// journal gives out, tell two calls' events apart.
void appendN(EventJournal& j, int n) {
    for (int i = 0; i < n; ++i) j.append("e" + std::to_string(i), {{"i", i}});
}

} // namespace

// ---- the journal

TEST(AnalyticsJournal, SequenceNumbersGoOnAcrossARestart) {
    support::TempDir dir;
    {
        EventJournal j;
        ASSERT_TRUE(j.open(dir.dir()));
        EXPECT_EQ(j.append("a"), 1u);
        EXPECT_EQ(j.append("b"), 2u);
    }
    // The first journal is gone by now, so this one can learn that 1 and 2 are taken only from the
    // folder.
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    EXPECT_EQ(j.append("c"), 3u);
    EXPECT_EQ(seqsIn(j.path()), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(eventsIn(j.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AnalyticsJournal, SequenceNumbersGoOnAfterEverySentLineWasCompactedAway) {
    support::TempDir dir;
    {
        EventJournal j;
        // Ten lines with their seq, event and fields come to well over 200 bytes, so compaction is
        // due and, with all ten marked sent, may leave no line to read the last number from. The
        // next number must still be 11.
        j.setLimits({200, 1 << 20, 10});
        ASSERT_TRUE(j.open(dir.dir()));
        appendN(j, 10);
        ASSERT_TRUE(j.markSent(10));
    }
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    EXPECT_EQ(j.append("next"), 11u);
}

TEST(AnalyticsJournal, EventsBeforeTheFolderIsKnownAreWrittenInOrderWhenItOpens) {
    support::TempDir dir;
    {
        EventJournal j;
        ASSERT_TRUE(j.open(dir.dir()));
        j.append("earlier run");
    }
    EventJournal j;
    j.append("first", {{"n", 1}});
    j.append("second");
    // Both events wait in memory. Number 1 already belongs to the earlier run, which this journal
    // cannot know before it opens, so the held events must come out as 2 and 3.
    EXPECT_EQ(j.held(), 2u);
    ASSERT_TRUE(j.open(dir.dir()));
    j.append("third");
    EXPECT_EQ(eventsIn(j.path()), (std::vector<std::string>{"earlier run", "first", "second", "third"}));
    EXPECT_EQ(seqsIn(j.path()), (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(j.held(), 0u);
}

TEST(AnalyticsJournal, SwitchedOffNothingIsWrittenNotEvenWhatWasHeld) {
    support::TempDir dir;
    EventJournal j;
    // Appended while the journal is still enabled, so it is held; switching off afterwards has to
    // discard it, or open would write it.
    j.append("held before the settings were read");
    j.setEnabled(false);
    ASSERT_TRUE(j.open(dir.dir()));
    // 0 means that nothing was recorded. It cannot be mistaken for an event, since numbering
    // starts at 1.
    EXPECT_EQ(j.append("while off"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("analytics.jsonl")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("analytics.cursor")));
}

TEST(AnalyticsJournal, ATornOrBadLineIsSkippedAndTheNextLineStartsClean) {
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"torn last line", "{\"seq\":3,\"event\":\"cut sh"},
        {"garbage line then line end", "\x01\x02 not json\n"},
        {"object without seq", "{\"event\":\"x\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        {
            EventJournal j;
            ASSERT_TRUE(j.open(dir.dir()));
            j.append("a");
            j.append("b");
        }
        // The temporary stream closes at the end of the statement, so the damaged tail is on disk
        // before the journal opens. The torn case has no line end: an event appended straight
        // after it would be joined to the fragment and lost with it.
        std::ofstream(dir.file("analytics.jsonl"), std::ios::app) << c.tail;
        support::LogCapture log;
        EventJournal j;
        ASSERT_TRUE(j.open(dir.dir()));
        // The torn line names seq 3 but cannot be parsed, so it does not use the number up: the
        // last good line is 2 and the next event gets 3.
        EXPECT_EQ(j.append("c"), 3u);
        EXPECT_EQ(eventsIn(j.path()), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(j.unsent(10).size(), 3u);
    }
}

TEST(AnalyticsJournal, CompactionDropsSentLinesAndKeepsEveryUnsentOne) {
    support::TempDir dir;
    EventJournal j;
    j.setLimits({600, 1 << 20, 10});
    ASSERT_TRUE(j.open(dir.dir()));
    appendN(j, 8);
    ASSERT_TRUE(j.markSent(5));
    appendN(j, 4); // past the size: lines 1..5 go
    // Twelve events were written and 5 is the cursor, so the seven from 6 to 12 must survive
    // although the file was rewritten.
    const auto seqs = seqsIn(j.path());
    EXPECT_EQ(seqs, (std::vector<uint64_t>{6, 7, 8, 9, 10, 11, 12}));
    EXPECT_LT(slurp(j.path()).size(), 1200u);
    EXPECT_FALSE(std::filesystem::exists(j.path() + ".tmp"));
    // A second journal on the same folder shows that the rewritten file and the cursor agree: it
    // finds the same seven events still to send.
    EventJournal again;
    ASSERT_TRUE(again.open(dir.dir()));
    EXPECT_EQ(again.unsent(100).size(), 7u);
}

TEST(AnalyticsJournal, WithNothingSentTheFileStillStopsGrowing) {
    support::TempDir dir;
    support::LogCapture log;
    EventJournal j;
    // The cursor never moves here, so there are no sent lines to drop. 150 events need more than
    // the 4000 bytes allowed, which means that unsent ones must be given up.
    j.setLimits({1000, 4000, 10});
    ASSERT_TRUE(j.open(dir.dir()));
    appendN(j, 150);
    EXPECT_LE(slurp(j.path()).size(), 4000u);
    // It is the oldest events that go; the newest one is still the last line.
    EXPECT_EQ(seqsIn(j.path()).back(), 150u);
}

// ---- the uploader

TEST(AnalyticsUploader, A2xxMovesTheCursorAndNothingIsSentTwice) {
    support::TempDir dir;
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    appendN(j, 5);
    FakeTransport t;
    // The settings begin with the batch size, the first retry delay and the longest one, in
    // seconds: here 2 events, 1 s and 8 s. The address is never contacted, because the fake
    // transport takes the requests.
    EventUploader u(j, "http://127.0.0.1:1/events", t.transport(), {2, 1, 8, 1000});
    u.update(0);
    ASSERT_EQ(t.pending.size(), 1u);
    EXPECT_EQ(t.pending.front().request.method, "POST");
    EXPECT_EQ(nlohmann::json::parse(t.pending.front().request.body).size(), 2u);
    u.update(0); // one batch at a time
    EXPECT_EQ(t.pending.size(), 1u);
    t.answer(204);
    EXPECT_EQ(j.sentUpTo(), 2u);
    // The cursor file is plain text holding the last delivered number, and it is already on disk
    // when the reply's callback returns.
    EXPECT_EQ(slurp(dir.file("analytics.cursor")), "2\n");
    // Two rounds send 3, 4 and then 5; the other two must find nothing left, which is what shows
    // that no event goes out twice.
    for (int i = 0; i < 4; ++i) {
        u.update(0);
        if (!t.pending.empty()) t.answer(200);
    }
    EXPECT_EQ(t.received, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(j.sentUpTo(), 5u);
}

TEST(AnalyticsUploader, FailuresKeepTheBatchAndBackOffUpToACap) {
    struct Case {
        const char* name;
        long status;
        const char* error;
    };
    // A redirect and a 404 count as failures just like a 500: the batch stays in the journal and
    // is tried again, not thrown away.
    const Case cases[] = {{"server error", 500, ""}, {"timeout", 0, "timeout"}, {"redirect", 302, ""}, {"not found", 404, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        support::LogCapture log;
        EventJournal j;
        ASSERT_TRUE(j.open(dir.dir()));
        appendN(j, 3);
        FakeTransport t;
        EventUploader u(j, "http://127.0.0.1:1/events", t.transport(), {10, 1, 8, 1000});
        double now = 100;
        std::vector<double> delays;
        // Each round is one failed attempt. Starting at 100 the attempts fall at 100, 101, 103,
        // 107, 115 and 123, as the delay doubles from 1 until it reaches the cap of 8.
        for (int i = 0; i < 6; ++i) {
            u.update(now);
            ASSERT_EQ(t.pending.size(), 1u);
            t.answer(c.status, c.error);
            EXPECT_EQ(j.sentUpTo(), 0u);
            delays.push_back(u.nextAttempt() - now);
            // A hundredth of a second before the time is due, update must still send nothing.
            u.update(now + delays.back() - 0.01); // not yet
            EXPECT_TRUE(t.pending.empty());
            now += delays.back();
        }
        EXPECT_EQ(delays, (std::vector<double>{1, 2, 4, 8, 8, 8}));
        u.update(now);
        t.answer(200);
        EXPECT_EQ(j.sentUpTo(), 3u);
        // A success clears the count, so a later failure would start from the shortest delay
        // again.
        EXPECT_EQ(u.failures(), 0);
    }
}

TEST(AnalyticsUploader, ARestartResumesFromTheCursorAndAnUnansweredBatchIsSentAgain) {
    support::TempDir dir;
    // Declared outside the block because it has to outlive the first uploader, which cancels
    // through it when destroyed, and because it gathers what both runs sent.
    FakeTransport t;
    {
        EventJournal j;
        ASSERT_TRUE(j.open(dir.dir()));
        appendN(j, 6);
        EventUploader u(j, "http://127.0.0.1:1/events", t.transport(), {2, 1, 8, 1000});
        u.update(0);
        t.answer(200); // 1, 2 delivered
        u.update(0);   // 3, 4 on their way when the game goes
        ASSERT_EQ(t.pending.size(), 1u);
    }
    EXPECT_TRUE(t.pending.empty()); // cancelled with the uploader
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    // The cursor on disk says 2, since 3 and 4 were sent but never confirmed. This uploader
    // therefore starts at 3, and the two show up twice in the received list: an event may arrive
    // again but is not lost.
    EventUploader u(j, "http://127.0.0.1:1/events", t.transport(), {2, 1, 8, 1000});
    for (int i = 0; i < 5; ++i) {
        u.update(0);
        if (!t.pending.empty()) t.answer(200);
    }
    EXPECT_EQ(t.received, (std::vector<uint64_t>{1, 2, 3, 4, 3, 4, 5, 6}));
    EXPECT_EQ(j.sentUpTo(), 6u);
}

TEST(AnalyticsUploader, NoAddressSendsNothing) {
    support::TempDir dir;
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    appendN(j, 3);
    FakeTransport t;
    EventUploader u(j, "", t.transport());
    u.update(0);
    // The list fills when a request is sent, so its being empty shows that the transport was not
    // called at all, not merely that no reply came.
    EXPECT_TRUE(t.received.empty());
}

// A real kill: a child process sends, is killed with SIGKILL while a batch is on its way
// (sent, no reply yet, cursor not written), and a restart sends everything, repeating only
// that batch.
TEST(AnalyticsUploader, SigkillDuringAnUploadLosesNoEvent) {
    support::TempDir dir;
    const std::string wire = dir.file("wire.log"); // what the "server" received, a seq a line
    engine::HttpClient::shutdown(); // the child starts its own worker
    // Only the calling thread lives on in a forked child. A client worker started earlier would be
    // missing there, so none may be running at this point.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    ChildGuard guard{child};
    // The child never leaves this block: it ends by _exit or by the kill. Were it to run on, it
    // would carry out the parent's checks and destructors a second time.
    if (child == 0) {
        EventJournal j;
        if (!j.open(dir.dir())) _exit(2);
        appendN(j, 7);
        int batches = 0;
        EventUploader::Transport tr{[&](HttpRequest r, engine::HttpClient::Callback cb) {
                                        {
                                            // The inner block closes the file, so the numbers have
                                            // left the process before anything else happens; text
                                            // still in the stream's buffer would die with the
                                            // child.
                                            std::ofstream w(wire, std::ios::app);
                                            for (auto& line : nlohmann::json::parse(r.body)) w << line["seq"].get<uint64_t>() << "\n";
                                        }
                                        if (++batches == 1) {
                                            HttpResponse ok;
                                            ok.ok = true;
                                            ok.status = 200;
                                            // The reply comes from inside the send call, before
                                            // the uploader has been given an id for the request.
                                            // It has to cope with that order and still write 3 to
                                            // the cursor.
                                            cb(ok);
                                        } else {
                                            // Made only after the batch is in the wire file, so a
                                            // parent that sees this marker knows that 4, 5 and 6
                                            // are recorded.
                                            std::ofstream(wire + ".ready") << "1";
                                            for (;;) pause(); // killed here, the reply never read
                                        }
                                        return uint64_t(batches);
                                    },
                                    [](uint64_t) {}};
        EventUploader u(j, "http://127.0.0.1:1/events", tr, {3, 1, 8, 1000});
        for (;;) u.update(0);
    }
    // Waits for at least 10 s in all, 5000 turns of 2 ms, so a child that fails early ends the
    // test instead of hanging it.
    for (int i = 0; i < 5000 && !std::filesystem::exists(wire + ".ready"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(std::filesystem::exists(wire + ".ready"));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child is reaped and the system may give its pid to another process, so the guard must
    // not touch it any more.
    guard.pid = 0;
    // Tells the intended kill from a child that left through _exit because its journal would not
    // open.
    ASSERT_TRUE(WIFSIGNALED(status));

    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    EXPECT_EQ(j.sentUpTo(), 3u);
    FakeTransport t;
    EventUploader u(j, "http://127.0.0.1:1/events", t.transport(), {3, 1, 8, 1000});
    for (int i = 0; i < 5; ++i) {
        u.update(0);
        if (!t.pending.empty()) t.answer(200);
    }
    std::vector<uint64_t> all;
    std::ifstream w(wire);
    for (uint64_t s; w >> s;) all.push_back(s);
    all.insert(all.end(), t.received.begin(), t.received.end());
    // The child's batches are 1 to 3, confirmed, and 4 to 6, cut off. The restart begins after the
    // cursor at 3, so it sends 4 to 6 again and then 7.
    EXPECT_EQ(all, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 4, 5, 6, 7}));
    std::set<uint64_t> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), 7u);
}

// Through the real client to a server on this machine that goes away mid-run and comes
// back: every event arrives, none twice.
TEST(AnalyticsUploader, AServerStoppedAndRestartedMidRunGetsEveryEventOnce) {
    // Declared first and so destroyed last, once the uploader and the server are gone.
    HttpShutdown httpDown;
    support::TempDir dir;
    support::LogCapture log;
    support::TestHttpServer server;
    std::mutex mu;
    std::vector<uint64_t> received;
    server.route("/events", [&](const support::TestHttpServer::Request& r) {
        // Requests are handled on the server's thread while the test runs on its own, so the list
        // needs the lock on both sides.
        std::lock_guard<std::mutex> lock(mu);
        for (auto& line : nlohmann::json::parse(r.body)) received.push_back(line["seq"]);
        return support::TestHttpServer::Reply{200, {}, ""};
    });
    ASSERT_TRUE(server.start());
    // The uploader keeps the address it was built with, so the server has to come back on the same
    // port to be found again.
    const int port = server.port();
    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    appendN(j, 20);
    EventUploader u(j, server.url("/events"), EventUploader::httpClient(), {5, 0.02, 0.1, 2000});
    // Plays the game loop: update sends what is due by a steady clock and deliver hands over
    // finished replies. It gives up after 4000 turns and returns the condition's last value, so a
    // stall fails the assertion around it.
    auto runUntil = [&](auto done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            using namespace std::chrono;
            u.update(duration<double>(steady_clock::now().time_since_epoch()).count());
            engine::HttpClient::deliver();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return done();
    };
    // The loop ends between two turns, right after replies were delivered, and the server is
    // stopped before update is called again.
    ASSERT_TRUE(runUntil([&] { return j.sentUpTo() >= 10; }));
    server.stop();
    appendN(j, 10);
    // Two failures in a row show that the uploader really met the stopped server and went on
    // trying.
    ASSERT_TRUE(runUntil([&] { return u.failures() >= 2; }));
    EXPECT_LT(j.sentUpTo(), 30u);
    ASSERT_TRUE(server.start(port));
    ASSERT_TRUE(runUntil([&] { return j.sentUpTo() == 30; }));
    server.stop();
    std::lock_guard<std::mutex> lock(mu);
    std::vector<uint64_t> want;
    for (uint64_t s = 1; s <= 30; ++s) want.push_back(s);
    // Comparing the whole list checks order, gaps and repeats at once.
    EXPECT_EQ(received, want);
}

// The same through the real client and server: the child is killed while the server holds
// the reply to its second batch; a restart sends the rest, repeating only that batch.
TEST(AnalyticsUploader, SigkillWhileARealServerHoldsTheReplyLosesNoEvent) {
#if defined(__SANITIZE_ADDRESS__)
    // The child is forked from a process whose server thread is running; under ASan its
    // allocator lock can be held at the fork and the child's first download never starts.
    // The seam's SIGKILL test above covers the same rule on every build.
    GTEST_SKIP() << "fork of a threaded process under AddressSanitizer";
#endif
    HttpShutdown httpDown;
    support::TempDir dir;
    support::TestHttpServer server;
    std::mutex mu;
    std::vector<uint64_t> received;
    std::atomic<int> requests{0};
    std::atomic<bool> release{false};
    server.route("/events", [&](const support::TestHttpServer::Request& r) {
        {
            // The lock covers only the recording. Held through the wait below, it would block
            // every other request to this route and the test's own access to the list.
            std::lock_guard<std::mutex> lock(mu);
            for (auto& line : nlohmann::json::parse(r.body)) received.push_back(line["seq"]);
        }
        // The counter is raised atomically, so just one request sees 2. Those after the restart
        // are numbered from 3 and are answered at once.
        if (++requests == 2)
            for (int i = 0; i < 10000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return support::TestHttpServer::Reply{200, {}, ""};
    });
    ASSERT_TRUE(server.start());
    const std::string url = server.url("/events");
    engine::HttpClient::shutdown(); // the child starts its own worker
    pid_t child = fork();
    ASSERT_GE(child, 0);
    ChildGuard guard{child};
    if (child == 0) {
        EventJournal j;
        if (!j.open(dir.dir())) _exit(2);
        appendN(j, 7);
        EventUploader u(j, url, EventUploader::httpClient(), {3, 0.02, 0.1, 20000});
        for (;;) {
            using namespace std::chrono;
            u.update(duration<double>(steady_clock::now().time_since_epoch()).count());
            engine::HttpClient::deliver();
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    for (int i = 0; i < 5000 && requests < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Exactly two, because the uploader sends one batch at a time and cannot start a third while
    // the second is unanswered.
    ASSERT_EQ(requests.load(), 2);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    guard.pid = 0;
    ASSERT_TRUE(WIFSIGNALED(status));
    // Released only after the child is dead. Any earlier, it could read the reply and move the
    // cursor to 6, and the restart would have nothing to repeat.
    release = true;

    EventJournal j;
    ASSERT_TRUE(j.open(dir.dir()));
    EXPECT_EQ(j.sentUpTo(), 3u);
    EventUploader u(j, url, EventUploader::httpClient(), {3, 0.02, 0.1, 2000});
    for (int i = 0; i < 4000 && j.sentUpTo() < 7; ++i) {
        using namespace std::chrono;
        u.update(duration<double>(steady_clock::now().time_since_epoch()).count());
        engine::HttpClient::deliver();
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(j.sentUpTo(), 7u);
    server.stop();
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(received, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 4, 5, 6, 7}));
}

// ---- the game's events

TEST(AnalyticsEvents, TheGamesCallsBecomeTheirNamedEvents) {
    Analytics::stop(); // drops what other tests' calls left held
    struct Case {
        std::string operation;
        engine::Args args;
        std::string event; // empty: nothing sent
        std::string field;
        int value;
    };
    // Start, win and fail are reported for modes 1 to 4 only, so 0 and 5 at the edges give no
    // event, while a pause is reported for mode 0 as well. The names, "slected" included, are
    // checked letter for letter.
    const Case cases[] = {
        {"LevelStart", {1, 3}, "mode_1_s", "level_no_", 3},
        {"LevelStart", {4, 1}, "mode_4_s", "level_no_", 1},
        {"LevelWinAnalytics", {2, 5}, "mode_2_win", "level_no_win", 5},
        {"LevelFailAnalytics", {3, 1}, "mode_3_fail", "level_no_fail", 1},
        {"LevelStart", {0, 1}, "", "", 0},
        {"LevelWinAnalytics", {5, 1}, "", "", 0},
        {"LevelFailAnalytics", {0, 2}, "", "", 0},
        {"modeselectionAnalytics", {4}, "mode_slected_4", "", 0},
        {"Onpausepressed", {0, 3}, "pausepressed_mode_0_level_3", "", 0},
        {"backToHome", {3, 1}, "back_home_mode_3_level_1", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation + " " + c.event);
        support::TempDir dir;
        Analytics::start(dir.dir(), true, "");
        // The call stands first because || stops at the first true operand: the other way round,
        // the cases without an event would never make their call.
        EXPECT_TRUE(AdsBridge::call(c.operation, c.args) || c.event.empty());
        const auto entries = EventJournal::readFile(dir.file("analytics.jsonl"));
        Analytics::stop();
        if (c.event.empty()) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        auto j = nlohmann::json::parse(entries[0].line);
        EXPECT_EQ(j["event"], c.event);
        // The whole object is compared, so an extra field fails the test as much as a wrong value.
        if (c.field.empty()) EXPECT_TRUE(j["fields"].empty());
        else EXPECT_EQ(j["fields"], nlohmann::json({{c.field, c.value}}));
    }
}

TEST(AnalyticsEvents, OtherOperationsAreNotAnalytics) {
    Analytics::stop();
    support::TempDir dir;
    Analytics::start(dir.dir(), true, "");
    // A false result means that the name is not one of the analytics calls. The journal must also
    // stay empty, so that refusing a name records nothing.
    EXPECT_FALSE(Analytics::operation("showAdds", {}));
    EXPECT_FALSE(AdsBridge::call("ShowBigBanner"));
    Analytics::stop();
    EXPECT_TRUE(EventJournal::readFile(dir.file("analytics.jsonl")).empty());
}

TEST(AnalyticsEvents, CallsBeforeStartAreKeptAndSwitchedOffSendsNothing) {
    Analytics::stop();
    {
        support::TempDir dir;
        // There is no folder yet, so the event waits in static state that all tests share. That is
        // why each of these tests calls stop first and last.
        Analytics::modeselectionAnalytics(1);
        Analytics::start(dir.dir(), true, "");
        EXPECT_EQ(eventsIn(dir.file("analytics.jsonl")), (std::vector<std::string>{"mode_slected_1"}));
        Analytics::stop();
    }
    {
        support::TempDir dir;
        FakeTransport t;
        // Held like the one above, but the start that follows is switched off, so it has to be
        // dropped and not written.
        Analytics::modeselectionAnalytics(2);
        Analytics::start(dir.dir(), false, "http://127.0.0.1:1/events", t.transport());
        Analytics::LevelWinAnalytics(1, 1);
        // With analytics off there is no uploader, and update still has to be callable every
        // frame.
        Analytics::update(1000);
        EXPECT_EQ(Analytics::uploader(), nullptr);
        EXPECT_TRUE(t.received.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("analytics.jsonl")));
        Analytics::stop();
    }
}
