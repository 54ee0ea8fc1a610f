/*
 * Follows a link from its text to the program that opens it. LinkPolicy decides whether the text
 * may be opened, StorePages builds store links by escaping an identifier into a configured form,
 * and LinkOpener logs the outcome and passes accepted links to a backend. Most opener tests use a
 * recording backend, while the last group runs the system backend against a script named xdg-open.
 * The backend, link history and store form are shared by the whole process, so tests that change
 * them put them back.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "engine/platform/LinkOpener.h"
#include "engine/platform/LinkPolicy.h"
#include "engine/platform/RecordingLinkBackend.h"
#include "engine/platform/StorePages.h"
#include "engine/platform/SystemLinkBackend.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Shared by the link table and the store form table. The reason is compared only for refused
// entries and only as a fragment, so the messages can be reworded around it.
struct LinkCase {
    std::string link;
    bool accepted;
    std::string why; // a fragment of the refusal
};

TEST(LinkPolicy, AcceptsWebLinksAndRefusesTheRest) {
    // Fills a link up to the limit exactly: the prefix has 18 characters, so 2048 - 18 = 2030
    // letters follow. That link is accepted, and the same one with one more letter is refused.
    const std::string longPath(LinkPolicy::kMaxLength - std::string("https://a.example/").size(), 'p');
    // Several rows come in pairs around a limit, such as port 65535 against 65536. The row with an
    // embedded NUL passes its length, 22, because a string built from the bare literal would end
    // at the NUL and the character would never reach the check.
    const LinkCase cases[] = {
        {"http://example.com", true, ""},
        {"https://example.com/", true, ""},
        {"HTTPS://Example.COM/App", true, ""},
        {"hTTp://example.com:8080/a/b?x=1&y=2#top", true, ""},
        {"https://store.example.com/app/com.derbyworks.demolitionderby", true, ""},
        {"https://localhost:1/", true, ""},
        {"https://127.0.0.1:65535?q", true, ""},
        {"https://[::1]:443/x", true, ""},
        {"https://a.example/" + longPath, true, ""},
        {"https://example.com/a;b$(c)`d`|e&f'g\"h", true, ""}, // harmless without a shell
        {"", false, "empty"},
        {"https://a.example/" + longPath + "p", false, "longer than 2048"},
        {"file:///etc/passwd", false, "not http or https"},
        {"javascript:alert(1)", false, "not http or https"},
        {"mailto:a@example.com", false, "not http or https"},
        {"httpx://example.com", false, "not http or https"},
        {"example.com/path", false, "no scheme"},
        {"https:example.com", false, "no \"//\""},
        {"https://", false, "no host"},
        {"https:///path", false, "no host"},
        {"https://:80/", false, "no host"},
        {"https://[]/", false, "no host"},
        {"--help", false, "starts with '-'"},
        {"-https://example.com", false, "starts with '-'"},
        {"https://-x.example.com/", false, "host starts with"},
        {"https://.example.com/", false, "host starts with"},
        {"https://example.com/a b", false, "space"},
        {"https://example.com/a\nhttps://evil.example", false, "control character"},
        {"https://example.com/\r", false, "control character"},
        {"https://example.com/\t", false, "control character"},
        {std::string("https://example.com/\0x", 22), false, "control character"},
        {"https://example.com/\x7f", false, "control character"},
        {"https://example.com/caf\xc3\xa9", false, "outside ASCII"},
        {"https://example.com\\@evil.example/", false, "backslash"},
        {"https://user@evil.example/", false, "user information"},
        {"https://store.example.com@evil.example/", false, "user information"},
        {"https://exa mple.com/", false, "space"},
        {"https://exa%6dple.com/", false, "not allowed in a host"},
        {"https://example.com:0/", false, "port"},
        {"https://example.com:65536/", false, "port"},
        {"https://example.com:8a/", false, "port"},
        {"https://example.com:/", false, "port"},
        {"https://[::1/", false, "not closed"},
        {"https://[::1]x/", false, "not allowed"},
    };
    for (const LinkCase& c : cases) {
        // An empty result means accepted; anything else is the reason for refusing.
        const std::string why = LinkPolicy::refusal(c.link);
        if (c.accepted) EXPECT_EQ(why, "") << c.link;
        else EXPECT_NE(why.find(c.why), std::string::npos) << c.link << " -> " << why;
    }
}

// Letters, digits, '-', '.', '_' and '~' stay, and every other byte becomes % with two uppercase
// hex digits. Dots are escaped only when the whole component is "." or "..", since those would be
// resolved as path steps. Inside "x/../../evil" they can stay, as the escaped slashes no longer
// separate anything.
TEST(LinkPolicy, EscapesAComponentSoItStaysOnePiece) {
    const std::pair<std::string, std::string> cases[] = {
        {"com.derbyworks.demolitionderby", "com.derbyworks.demolitionderby"},
        {"A-z_0~9", "A-z_0~9"},
        {"x/../../evil?a=b#", "x%2F..%2F..%2Fevil%3Fa%3Db%23"},
        {"@evil.com", "%40evil.com"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a b%", "a%20b%25"},
        {"\n\xff", "%0A%FF"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LinkPolicy::escapeComponent(in), out) << in;
}

// A link opener fixture: recording backend, empty history, store pages reset afterwards.
class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = std::make_unique<RecordingLinkBackend>();
        // Taken before the move, because LinkOpener owns the backend afterwards. The pointer is
        // good only until TearDown installs something else.
        recorder = r.get();
        LinkOpener::use(std::move(r));
        LinkOpener::clearHistory();
    }
    void TearDown() override {
        LinkOpener::use(nullptr);
        LinkOpener::clearHistory();
        StorePages::configure("", "");
    }
    RecordingLinkBackend* recorder = nullptr;
    support::LogCapture log;
};

// A refused link must reach neither the backend nor the history, and its reason goes into the log.
// Both lists therefore hold just the one accepted link after three calls.
TEST_F(LinkOpenerTest, RecordsCheckedLinksAndRefusesBadOnesWithTheReason) {
    EXPECT_TRUE(LinkOpener::open("https://example.com/a?b=c"));
    EXPECT_FALSE(LinkOpener::open("javascript:alert(1)"));
    EXPECT_FALSE(LinkOpener::open("https://example.com/\nrm -rf"));
    EXPECT_EQ(recorder->links(), (std::vector<std::string>{"https://example.com/a?b=c"}));
    EXPECT_EQ(LinkOpener::handedOn(), recorder->links());
    EXPECT_EQ(log.count(LogLevel::Info, "Link recorded: https://example.com/a?b=c"), 1);
    EXPECT_EQ(log.count(LogLevel::Warning, "Link refused (the scheme is not http or https): javascript:alert(1)"), 1);
    // The refused link's newline is not written into the log as a line break.
    EXPECT_EQ(log.count(LogLevel::Warning, "Link refused (the link holds a control character): https://example.com/?rm -rf"), 1);
}

// The identifier must stay one path piece between "/app/" and "?ref=game", whatever characters it
// holds. The slashes, '?' and '#' of the second case come out escaped, so they can't end the path
// or add a query of their own.
TEST_F(LinkOpenerTest, StorePageKeepsAHostileIdentifierInsideThePath) {
    StorePages::configure("https://store.example.com/app/{id}?ref=game", "https://store.example.com/dev/derbyworks");
    const std::pair<std::string, std::string> cases[] = {
        {"com.derbyworks.demolitionderby", "https://store.example.com/app/com.derbyworks.demolitionderby?ref=game"},
        {"x/../../evil?a=b#", "https://store.example.com/app/x%2F..%2F..%2Fevil%3Fa%3Db%23?ref=game"},
        {"@evil.com", "https://store.example.com/app/%40evil.com?ref=game"},
        {"..", "https://store.example.com/app/%2E%2E?ref=game"},
        {"a\nb c", "https://store.example.com/app/a%0Ab%20c?ref=game"},
    };
    for (const auto& [id, link] : cases) {
        EXPECT_EQ(StorePages::storePageLink(id), link) << id;
        EXPECT_TRUE(StorePages::openStorePage(id)) << id;
    }
    EXPECT_TRUE(StorePages::openMoreGames());
    // Five store pages and one more-games link, in call order, which is why index 5 below is the
    // developer page.
    ASSERT_EQ(recorder->links().size(), 6u);
    EXPECT_EQ(recorder->links()[1], cases[1].second);
    EXPECT_EQ(recorder->links()[5], "https://store.example.com/dev/derbyworks");
}

// The placeholder must occur exactly once and only after the host has ended, in the path, query or
// fragment. Directly behind the host it would still extend it: the identifier ".other.example"
// needs no escaping and would turn the form into a link to store.example.com.other.example.
TEST(StorePages, FormNeedsOneIdentifierAfterTheHostInAWebLink) {
    const LinkCase cases[] = {
        {"https://store.example.com/app/{id}", true, ""},
        {"https://store.example.com/details?id={id}&hl=en", true, ""},
        {"https://store.example.com#{id}", true, ""},
        {"https://store.example.com/app/", false, "no {id}"},
        {"https://store.example.com/{id}/{id}", false, "more than once"},
        {"https://{id}/app", false, "after the host"},
        {"https://{id}.example.com/app", false, "after the host"},
        {"https://store.example.com{id}", false, "after the host"},
        {"market://details?id={id}", false, "not http or https"},
        {"https://store example.com/{id}", false, "space"},
    };
    for (const LinkCase& c : cases) {
        const std::string why = StorePages::formRefusal(c.link);
        if (c.accepted) EXPECT_EQ(why, "") << c.link;
        else EXPECT_NE(why.find(c.why), std::string::npos) << c.link << " -> " << why;
    }
}

// The real backend against a stand-in `xdg-open` first on PATH.
class SystemLinkBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        // The folder goes in front of the old PATH instead of replacing it, so the script is found
        // first and can still use tools such as sleep.
        setenv("PATH", (bin.dir() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    void fakeOpener(const std::string& body) {
        bin.write("xdg-open", "#!/bin/sh\n" + body);
        // A freshly written file isn't executable, and without this bit the script couldn't be
        // started as a program.
        chmod(bin.file("xdg-open").c_str(), 0755);
    }
    std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Holds nothing but the script, while output goes to the work folder.
    // AMissingOpenerIsAnErrorNotACrash relies on this one being empty when no script has been
    // written.
    support::TempDir bin;
    support::TempDir work;
    std::string oldPath;
    support::LogCapture log;
};

// The script writes its argument count and then each argument in brackets. A link split at any
// character would give a count other than 1 or a different bracketed text.
TEST_F(SystemLinkBackendTest, PassesTheLinkAsOneArgumentNoShellInBetween) {
    const std::string out = work.file("args");
    fakeOpener("{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > '" + out + "'\n");
    // Each piece would make a file in the work folder if a shell read the link.
    const std::string pwned = work.file("pwned");
    // The policy refuses spaces, so ${IFS} stands between command and file name; a shell would
    // expand it to whitespace.
    const std::string link = "https://example.com/a;touch${IFS}" + pwned + "1?q=$(touch${IFS}" + pwned + "2)&r=`touch${IFS}" +
                             pwned + "3`|x>" + pwned + "4'\"";
    ASSERT_EQ(LinkPolicy::refusal(link), "");
    LinkOpener::use(std::make_unique<SystemLinkBackend>());
    EXPECT_TRUE(LinkOpener::open(link));
    auto* backend = dynamic_cast<SystemLinkBackend*>(&LinkOpener::backend());
    ASSERT_NE(backend, nullptr);
    // open() doesn't wait for the script, so its output is complete only after this call. It also
    // has to come before the backend is replaced, which would leave the pointer dangling.
    backend->waitForChildren();
    LinkOpener::use(nullptr);
    LinkOpener::clearHistory();

    EXPECT_EQ(read(out), "1\n[" + link + "]\n");
    for (const char* n : {"1", "2", "3", "4"}) EXPECT_FALSE(std::filesystem::exists(pwned + n)) << n;
    EXPECT_EQ(log.count(LogLevel::Info, "Link opened: " + link), 1);
    EXPECT_TRUE(log.errors().empty());
}

// The script loops until the gate file exists, so it is certainly still running when open()
// returns. reap() collects only children that have ended and leaves the count at 1.
TEST_F(SystemLinkBackendTest, DoesNotWaitForTheOpenerAndReapsItLater) {
    const std::string gate = work.file("gate");
    fakeOpener("while [ ! -e '" + gate + "' ]; do sleep 0.01; done\n");
    SystemLinkBackend backend;
    ASSERT_TRUE(backend.open("https://example.com/"));
    // The opener is still waiting for the gate, yet open has returned.
    backend.reap();
    EXPECT_EQ(backend.runningChildren(), 1u);
    // Must come before waitForChildren, which would otherwise block forever on a script waiting
    // for its gate.
    work.write("gate", "");
    backend.waitForChildren();
    EXPECT_EQ(backend.runningChildren(), 0u);
    EXPECT_TRUE(log.errors().empty());
}

// When the program can't be started, open() itself returns false and logs one error, with no "Link
// opened" line.
TEST_F(SystemLinkBackendTest, AMissingOpenerIsAnErrorNotACrash) {
    // Only the empty folder on PATH: no xdg-open anywhere.
    setenv("PATH", bin.dir().c_str(), 1);
    SystemLinkBackend backend;
    const bool started = backend.open("https://example.com/");
    backend.waitForChildren();
    EXPECT_FALSE(started);
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("xdg-open could not be started"), std::string::npos) << log.errors()[0];
    EXPECT_EQ(log.count(LogLevel::Info, "Link opened"), 0);
}

// Starting worked, so open() returns true. The exit status is known only once the child is
// collected, and that is when the error is logged.
TEST_F(SystemLinkBackendTest, AnOpenerThatFailsIsLogged) {
    fakeOpener("exit 3\n");
    SystemLinkBackend backend;
    EXPECT_TRUE(backend.open("https://example.com/"));
    backend.waitForChildren();
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("exit status 3"), std::string::npos) << log.errors()[0];
}

} // namespace
