// The log file: bounded in size, rotated into a few numbered files, the oldest dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "support/TempDir.h"

using engine::Log;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, so the text can be compared with exact line
// lengths. A file that cannot be opened reads as an empty string, so a missing log shows up as a
// mismatch in the caller.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "[info] line 07\n": 15 bytes a line.
std::string line(int i) { return std::string("line ") + (i < 10 ? "0" : "") + std::to_string(i); }
// Both ends are included: 25 to 30 gives six lines, 90 bytes. The level prefix is added here
// because the tests pass only the bare text to Log::info.
std::string linesText(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "[info] " + line(i) + "\n";
    return out;
}

// TearDown runs before the members are destroyed, so the log file is closed while dir still
// exists. Log's state is static, which is why stderr output is switched back on for the tests that
// follow.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setStderrEnabled(false); }
    void TearDown() override {
        Log::closeFile();
        Log::setStderrEnabled(true);
    }
    fs::path log() const { return dir.path / "derby.log"; }
    fs::path numbered(int i) const { return dir.path / ("derby.log." + std::to_string(i)); }

    support::TempDir dir;
};

TEST_F(LogFileTest, RotatesBeforeALineWouldPassTheCapAndKeepsThreeOlderFiles) {
    ASSERT_TRUE(Log::openFile(log().string(), 100, 3));
    for (int i = 1; i <= 30; ++i) Log::info(line(i));
    Log::closeFile();
    // Six 15-byte lines fit under 100 bytes; lines 1..6 went with the oldest file.
    EXPECT_EQ(readAll(log()), linesText(25, 30));
    EXPECT_EQ(readAll(numbered(1)), linesText(19, 24));
    EXPECT_EQ(readAll(numbered(2)), linesText(13, 18));
    EXPECT_EQ(readAll(numbered(3)), linesText(7, 12));
    EXPECT_FALSE(fs::exists(numbered(4)));
    for (const fs::path& p : {log(), numbered(1), numbered(2), numbered(3)}) EXPECT_LE(fs::file_size(p), 100u) << p;
}

TEST_F(LogFileTest, OpeningAFileOverTheCapStartsAFreshOneAndUnderTheCapAppends) {
    struct Case {
        const char* name;
        size_t existing;
        bool rotated;
    };
    // The check is strictly greater: 101 bytes rotate on opening, while exactly 100 are kept.
    for (Case c : {Case{"over the cap", 101, true}, Case{"at the cap", 100, false}, Case{"small", 10, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, since numbered files left by the case before
        // would upset the checks.
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        const std::string old(c.existing, 'x');
        std::ofstream(log(), std::ios::binary) << old;
        std::ofstream(numbered(1), std::ios::binary) << "older";
        // Number 2 is left out on purpose of the check below: "older" moves from 1 to 2, nothing
        // moves into 3, and the old 3 must still be gone.
        std::ofstream(numbered(3), std::ios::binary) << "oldest";
        ASSERT_TRUE(Log::openFile(log().string(), 100, 3));
        if (c.rotated) {
            // Measured before anything is logged, so the rotation has to come from openFile and
            // not from the first write.
            EXPECT_EQ(fs::file_size(log()), 0u);
            Log::info("first");
            Log::closeFile();
            EXPECT_EQ(readAll(log()), "[info] first\n");
            EXPECT_EQ(readAll(numbered(1)), old);
            EXPECT_EQ(readAll(numbered(2)), "older");
            EXPECT_FALSE(fs::exists(numbered(3))) << "the oldest is dropped";
        } else {
            Log::closeFile();
            EXPECT_EQ(readAll(log()), old) << "kept, to be continued";
            EXPECT_EQ(readAll(numbered(1)), "older");
            EXPECT_EQ(readAll(numbered(3)), "oldest");
        }
    }
}

TEST_F(LogFileTest, ALineLongerThanTheCapGetsAFileOfItsOwn) {
    ASSERT_TRUE(Log::openFile(log().string(), 50, 2));
    const std::string big(80, 'b');
    Log::info("before");
    // With its prefix and newline this line is 88 bytes against a cap of 50. It is written whole,
    // and the next line then has to rotate again.
    Log::info(big);
    Log::info("after");
    Log::closeFile();
    EXPECT_EQ(readAll(numbered(2)), "[info] before\n");
    EXPECT_EQ(readAll(numbered(1)), "[info] " + big + "\n");
    EXPECT_EQ(readAll(log()), "[info] after\n");
}

TEST_F(LogFileTest, WhenTheFilesCannotBeMovedTheLogGoesOnInTheOneFile) {
    // A folder where the first older file would go: the rename fails.
    fs::create_directories(numbered(1) / "in the way");
    ASSERT_TRUE(Log::openFile(log().string(), 50, 1));
    for (int i = 1; i <= 10; ++i) Log::info(line(i));
    Log::closeFile();
    // Ten lines make 150 bytes, three times the cap: when rotation fails, keeping the text wins
    // over keeping the limit.
    EXPECT_EQ(readAll(log()), linesText(1, 10)) << "nothing lost";
    EXPECT_TRUE(fs::is_directory(numbered(1)));
}

// The game's own log in its data folder, with the default cap: a big file left by an
// earlier run is moved aside at start, not appended to for ever.
TEST_F(LogFileTest, TheGameRotatesABigLogAtStart) {
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    const std::string old(Log::kMaxFileBytes + 1, 'x');
    std::ofstream(data / "derby.log", std::ios::binary) << old;
    const fs::path script = dir.path / "s.derby";
    std::ofstream(script) << "start\nwait 0.5\n";
    const std::string cmd = std::string(DERBY_BINARY) + " script " + script.string() + " --quiet --data-dir " +
                            data.string() + " >/dev/null 2>&1";
    // The call waits for the game to end, so both files are complete when their sizes are read.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_EQ(fs::file_size(data / "derby.log.1"), old.size());
    EXPECT_LT(fs::file_size(data / "derby.log"), 4096u) << "a fresh file";
}

} // namespace
