// The `derby` binary as a user meets it: help, scripts, a damaged or busy data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ScriptRunner.h"
#include "engine/store/KeyStore.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs the derby binary through a shell and judges it by its exit code, its printed text and what
// it leaves in the data folder. Across these tests 0 means success, 1 a failed expectation in a
// script and 2 a refused script or command line. The fixture writes the script file and names a
// data folder that it does not create, so a test can tell from the folder whether the program got
// as far as using it. One test also calls the script parser directly.
struct ProcResult {
    int code = -1;
    std::string out;
};

// The arguments pass through the shell, so callers can write '' for an empty one. The prefix goes
// in front of the binary, as in "timeout 60 ". Error output is merged into out, which lets a test
// search messages and JSON lines alike.
ProcResult runDerby(const std::string& args, const std::string& prefix = "") {
    std::string cmd = prefix + std::string(DERBY_BINARY) + " " + args + " 2>&1";
    ProcResult r;
    FILE* p = popen(cmd.c_str(), "r");
    // If the shell cannot be started, code keeps its -1, which no test takes for a result of the
    // program.
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    // An end other than a normal exit also becomes -1, so a crash cannot pass for exit code 0.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class FrontDoorTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, so a script must have finished running before the next
    // is written.
    std::string script(const std::string& text) {
        tmp.write("s.derby", text);
        return tmp.file("s.derby");
    }
    support::TempDir tmp;
    // Both are derived from tmp and so must be declared after it. data is only a path at this
    // point.
    const std::string dir = tmp.dir(), data = tmp.file("data");
};

TEST_F(FrontDoorTest, HelpListsEveryWayInAndEveryScriptCommand) {
    ProcResult r = runDerby("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"play", "script", "--data-dir", "--seed", "set-key", "expect-key", "start", "wait",
                             "expect-scene", "expect-log", "click", "call", "expect "})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(FrontDoorTest, BadScriptLinesNameTheLineAndWhatWasExpected) {
    struct Case { std::string text; std::string needle; };
    for (const Case& c : {Case{"start\nwait\n", ":2: expected: wait SECONDS"},
                          Case{"set-key Coins lots\n", ":1: expected a 32-bit integer value, got 'lots'"},
                          Case{"# fine\n\nfly away\n", ":3: unknown command 'fly'"},
                          Case{"expect-log \"open\n", ":1: unterminated quote"},
                          Case{"call NoDot\n", ":1: expected OWNER.NAME"}}) {
        std::vector<ScriptRunner::Command> cmds;
        std::string error;
        EXPECT_FALSE(ScriptRunner::parse(c.text, "t.derby", cmds, &error));
        EXPECT_NE(error.find(c.needle), std::string::npos) << error;
    }
    ProcResult r = runDerby("script " + script("start\nwait x\n") + " --data-dir " + data);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("s.derby:2:"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(data)) << "nothing runs before the whole script is checked";
}

TEST_F(FrontDoorTest, OneJsonLinePerCommandAndFailedExpectationExitsOne) {
    // The third command fails because the key holds 5, not 6, so three lines are printed and start
    // never runs.
    ProcResult r = runDerby("script " + script("set-key Coins 5\nexpect-key Coins 5\nexpect-key Coins 6\nstart\n") +
                     " --quiet --data-dir " + data);
    EXPECT_EQ(r.code, 1);
    std::istringstream lines(r.out);
    std::string l1, l2, l3, l4;
    std::getline(lines, l1);
    std::getline(lines, l2);
    std::getline(lines, l3);
    EXPECT_NE(l1.find("\"ok\":true"), std::string::npos) << l1;
    EXPECT_NE(l2.find("\"ok\":true"), std::string::npos) << l2;
    EXPECT_NE(l3.find("\"ok\":false"), std::string::npos) << l3;
    EXPECT_NE(l3.find("\"actual\":5"), std::string::npos) << l3;
    EXPECT_FALSE(std::getline(lines, l4)) << "stops at the failure";
}

TEST_F(FrontDoorTest, ExpectChangedKeysNamesExactlyTheKeysChangedSinceTheMark) {
    struct Case { std::string names; bool ok; };
    // Rockets is new after the mark and Shields changed; Coins written again with its value did not change.
    const std::string head = "set-key Coins 5\nset-key Shields 1\nmark-keys\nset-key Rockets 2\nset-key Coins 5\n"
                             "set-key Shields 0\n";
    int run = 0;
    // The match has to be exact both ways: "Rockets" alone leaves Shields unnamed, and adding
    // Coins names a key that did not change. An empty list fails as well, since two keys changed.
    for (const Case& c : {Case{"Rockets Shields", true}, Case{"R* Sh*", true}, Case{"*", true}, Case{"Rockets", false},
                          Case{"Rockets Shields Coins", false}, Case{"", false}}) {
        // Every run gets its own folder, d0, d1 and so on. In a shared one the second run would
        // find Rockets already at 2, and setting it would no longer be a change.
        ProcResult r = runDerby("script " + script(head + "expect-changed-keys " + c.names + "\n") + " --quiet --data-dir " +
                                tmp.file("d" + std::to_string(run++)));
        EXPECT_EQ(r.code, c.ok ? 0 : 1) << c.names << "\n" << r.out;
    }
}

TEST_F(FrontDoorTest, GarbageStoreIsKeptAsideAndTheGameStarts) {
    fs::create_directories(data);
    const std::string garbage = "this is not a database, it is a shopping list\n";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the program opens the file.
    std::ofstream(data + "/keys.sqlite") << garbage;
    ProcResult r = runDerby("script " + script("start\nwait 0.2\nexpect-scene MainMenu\nexpect-key Level 1\n"
                                        "expect-log \"moved aside\"\n") + " --data-dir " + data);
    EXPECT_EQ(r.code, 0) << r.out;
    int kept = 0;
    // rfind from position 0 is a test for the beginning of the name; whatever follows the prefix
    // is left open. The new keys.sqlite does not match, so exactly one file must.
    for (auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("keys.sqlite.damaged-", 0) == 0) {
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            EXPECT_EQ(ss.str(), garbage);
            ++kept;
        }
    EXPECT_EQ(kept, 1);
    std::ifstream log(data + "/derby.log");
    std::stringstream ss;
    ss << log.rdbuf();
    EXPECT_NE(ss.str().find("moved aside to " + data + "/keys.sqlite.damaged-"), std::string::npos) << ss.str();
}

TEST_F(FrontDoorTest, SecondGameOnTheSameFolderIsToldItIsBusy) {
    fs::create_directories(data);
    std::string error;
    // Held open by this process for as long as the child runs; that is what makes the folder busy.
    auto held = engine::KeyStore::open(data + "/keys.sqlite", &error);
    ASSERT_TRUE(held) << error;
    held->setInt("Coins", 77);
    ProcResult r = runDerby("script " + script("start\n") + " --data-dir " + data);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("busy"), std::string::npos) << r.out;
    EXPECT_EQ(held->getInt("Coins"), 77);
    // Our own handle has to be closed first, or the second open would meet the same busy store.
    held.reset();
    auto again = engine::KeyStore::open(data + "/keys.sqlite", &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getInt("Coins"), 77);
    // A busy store must not be mistaken for a damaged one: the file was not moved aside and Coins
    // is still 77.
    EXPECT_FALSE(again->recoveredFromDamage());
}

TEST_F(FrontDoorTest, BadCommandLinesAreRefusedNamingTheArgument) {
    fs::create_directories(dir + "/folder");
    const std::string ok = script("start\n");
    struct Case {
        std::string args;
        std::string needle;
    };
    // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit number can hold. The
    // message has to repeat it as typed, not as some wrapped value.
    const Case cases[] = {
        {"sim --limit 1 --seed -1", "--seed expects a whole number"},
        {"sim --limit 1 --seed 18446744073709551616", "got '18446744073709551616'"},
        {"sim --limit 1 --seed ''", "--seed expects a whole number"},
        {"sim --limit 1 --seed 12abc", "got '12abc'"},
        {"sim --limit 1 --data-dir ''", "--data-dir needs a folder"},
        {"script " + dir + "/folder", "is a folder, not a script file"},
        {"script", "script needs a script FILE"},
        {"script " + ok + " " + ok, "unexpected argument '" + ok + "'"},
        {"sim --limit 1 extra", "unexpected argument 'extra' for sim"},
        {"play --headless extra", "unexpected argument 'extra' for play"},
        {"--quiet script " + ok, "the command comes first"},
        {"sim --limit 1 --mode --autopilot", "--mode needs a value, got the option --autopilot"},
        {"sim --limit 1 --level", "--level needs a value"},
    };
    for (const Case& c : cases) {
        // The data folder is appended to every case, so a trailing --level is followed by another
        // option, not by the end of the line, and must still be reported as lacking its value.
        ProcResult r = runDerby(c.args + " --data-dir " + data);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.needle), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(data)) << "nothing runs on a refused command line";
}

TEST_F(FrontDoorTest, ScriptsMayStartWithAByteOrderMarkAndFramesAreCappedLikeWait) {
    ProcResult r = runDerby("script " + script("\xEF\xBB\xBFstart\nframes 2\n") + " --quiet --data-dir " + data);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"command\":\"start\""), std::string::npos) << r.out;

    // Without the cap this runs for hours; the timeout makes that a plain failure.
    r = runDerby("script " + script("start\nframes 2147483647\n") + " --quiet --data-dir " + data, "timeout 60 ");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("s.derby:2: expected at most 2160000 frames"), std::string::npos) << r.out;
}

TEST_F(FrontDoorTest, HeadlessPlayRunsADemoMatchAndPrintsItsResult) {
    // No script is given and the match is left to play itself out. Only the presence of an outcome
    // is checked, not which one it is.
    ProcResult r = runDerby("play --headless --quiet --data-dir " + data);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"outcome\":"), std::string::npos) << r.out;
}

} // namespace
