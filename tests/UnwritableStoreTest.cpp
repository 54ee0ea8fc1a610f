// Saved keys that open fine and then cannot be written (another program holds the database's
// write lock): scripts, sims and the window say so instead of reporting success.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ScriptRunner.h"
#include "app/SimRunner.h"
#include "app/WindowHost.h"
#include "engine/store/Prefs.h"
#include "support/TempDir.h"

namespace {

// An outside connection holding the write lock, as a backup tool or an editor might.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder() {
        release();
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }
    void release() {
        if (locked_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        locked_ = false;
    }
    // What is on disk, read past the game's memory.
    int valueOnDisk(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        int v = -1;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM keystore WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

class UnwritableStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppOptions o;
        o.dataDir = tmp.file("data");
        o.logToStderr = false;
        std::string error;
        ASSERT_TRUE(app.init(o, &error)) << error;
        store = o.dataDir + "/keys.sqlite";
    }
    support::TempDir tmp; // outlives the app, which may still write there when it closes
    std::string store;
    Application app;
};

TEST_F(UnwritableStoreTest, ScriptSetKeyFailsTheLineWithTheReason) {
    WriteLockHolder holder(store);
    ASSERT_TRUE(holder.locked());
    std::vector<ScriptRunner::Command> cmds;
    std::string error;
    ASSERT_TRUE(ScriptRunner::parse("start\nset-key Coins 500\nexpect-key Coins 500\n", "t.derby", cmds, &error)) << error;
    std::ostringstream out;
    ScriptRunner runner(app, out);
    EXPECT_EQ(runner.run(cmds), 1);
    std::istringstream lines(out.str());
    std::string text;
    std::getline(lines, text);
    nlohmann::json line = nlohmann::json::parse(text);
    // The start-up writes "Level" on a first run: the line passes but says it is not saved.
    EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_NE(line.value("unsaved", "").find("Could not save key 'Level'"), std::string::npos) << line.dump();
    std::getline(lines, text);
    line = nlohmann::json::parse(text);
    EXPECT_EQ(line["ok"], false) << line.dump();
    EXPECT_NE(line["error"].get<std::string>().find("Could not save"), std::string::npos) << line.dump();
    EXPECT_EQ(out.str().find("expect-key"), std::string::npos) << "the script stops at the failed line";
    EXPECT_EQ(holder.valueOnDisk("Coins"), -1);
}

TEST_F(UnwritableStoreTest, SimReportsTheErrorInsteadOfACleanResult) {
    WriteLockHolder holder(store);
    ASSERT_TRUE(holder.locked());
    SimRunner::Options o;
    o.mode = 0;
    o.level = 0;
    o.autopilot = true;
    o.limitSeconds = 5;
    SimRunner::Result r = SimRunner::run(app, o);
    EXPECT_NE(r.error.find("Could not save"), std::string::npos) << r.json;
    nlohmann::json j = nlohmann::json::parse(r.json);
    ASSERT_TRUE(j.contains("error")) << r.json;
    EXPECT_EQ(j["error"], r.error);
    EXPECT_EQ(j["unsaved"], true);
}

TEST_F(UnwritableStoreTest, WindowWarnsWhileUnsavedAndARetryClearsIt) {
    EXPECT_EQ(WindowHost::unsavedWarning(), "");
    WriteLockHolder holder(store);
    ASSERT_TRUE(holder.locked());
    EXPECT_FALSE(engine::Prefs::setInt("Coins", 250));
    const std::string warning = WindowHost::unsavedWarning();
    EXPECT_EQ(warning.rfind("Progress not saved: ", 0), 0u) << warning;
    EXPECT_NE(warning.find("(retrying)"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";

    holder.release();
    EXPECT_TRUE(engine::Prefs::retryUnsaved());
    EXPECT_EQ(WindowHost::unsavedWarning(), "");
    EXPECT_EQ(holder.valueOnDisk("Coins"), 250);
}

} // namespace

// Through the binary, the lock held from the start: whether the store refuses to open or the
// match runs, the run must not end as a clean success.
TEST(UnwritableStoreBinaryTest, ALockedStoreNeverGivesACleanSim) {
    support::TempDir tmp;
    const std::string data = tmp.file("data");
    const std::string base = std::string(DERBY_BINARY) + " sim --quiet --limit 3 --mode 0 --level 0 --data-dir " + data;
    ASSERT_EQ(std::system((base + " >/dev/null 2>&1").c_str()), 0) << "creates the store";
    WriteLockHolder holder(data + "/keys.sqlite");
    ASSERT_TRUE(holder.locked());
    FILE* p = popen((base + " --level 1 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    const int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 4 || code == 3) << code << "\n" << out;
    if (code == 4) {
        EXPECT_NE(out.find("\"error\":\"Could not save"), std::string::npos) << out;
    }
}
