// The pay-out of a win under a kill: a child process plays a Derby match on a real store
// until the last opponent is destroyed and the kill objective declares the win, then dies
// by SIGKILL at a chosen frame. Whatever the frame, the store holds the whole outcome
// (coins, the next level, the gun parts, the stock) or none of it, and from the frame the
// win was decided on, all of it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "content/HudBuilder.h"
#include "engine/core/Engine.h"
#include "engine/store/KeyStore.h"
#include "engine/store/Prefs.h"
#include "game/match/GamePlayHud.h"
#include "game/match/LevelBaseTask.h"
#include "game/match/LevelLoader.h"
#include "game/match/LevelRewards.h"
#include "game/state/Constant.h"
#include "game/vehicles/HealthScript.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;
using support::TempDir;

namespace {

// The saved values before the match and those the win must leave.
struct Saved {
    int coins, progress, gunParts, rockets;
    bool operator==(const Saved&) const = default;
};
const Saved kBefore{1000, 2, 0, 1};
const Saved kAfterWin{1100, 3, 2, 3}; // 100 coins, level 3 unlocked, 2 parts of gun 0, stock 1 + 2 picked up

constexpr int kSixtyFps = 60;
constexpr int kPanelFrames = 11 * kSixtyFps; // 3 s cut-scene + 8 s to the panel

Saved read(const std::string& file) {
    std::string error;
    auto store = KeyStore::open(file, &error);
    if (!store) ADD_FAILURE() << error;
    if (!store) return {-1, -1, -1, -1};
    return {store->getInt("Coins"), store->getInt("LevelLockFormMode1"), store->getInt("UnlockGun00GunValue"),
            store->getInt("Rockets")};
}

// A Derby level 2 with one opponent, its kill objective and a gun-parts reward, started.
struct Match {
    GamePlayHud* hud = nullptr;
    HealthScript* opponent = nullptr;
};
Match buildMatch(Runtime& rt) {
    Match m;
    rt.build([&] {
        m.hud = HudBuilder::build().getComponent<GamePlayHud>();
        GameObject::create("PlayerCar").setTag("Player");
        auto& loader = GameObject::create("LevelLoader").addComponent<LevelLoader>();
        loader.setEnabled(false); // only its level lists are needed
        loader.levelsArray.resize(16);
        GameObject& level = GameObject::create("DerbyLevel2");
        level.addComponent<LevelBaseTask>().WaveTask = {1};
        level.addComponent<LevelRewards>().rewardAssignments = {
            RewardAssignment{2, ModeType::Durby, RewardType::Gun, ItemsType::Rockets, 2}};
        GameObject& car = GameObject::create("Opponent", &level.transform());
        car.setTag("Enemy");
        m.opponent = &car.addComponent<HealthScript>();
    });
    rt.runFrames(30);
    m.hud->AddRocket(2); // a pick-up during the match
    rt.runFrames(30);
    return m;
}

void saveBefore(const std::string& file) {
    std::string error;
    auto store = KeyStore::open(file, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->setMany({{"ModeSelection", 0}, {"SelectedLevel", 2}, {"SelectedBus", 0}, {"Coins", kBefore.coins},
                                {"LevelLockFormMode1", kBefore.progress}, {"Rockets", kBefore.rockets}}));
}

// The child: plays until the win and dies killAfter frames after the frame that decided
// it (-1: in the frame before, when the last opponent is already destroyed). Never returns.
[[noreturn]] void playAndDie(const std::string& file, int killAfter) {
    Log::setStderrEnabled(false);
    std::string error;
    auto store = KeyStore::open(file, &error);
    if (!store) std::_Exit(10);
    Prefs::use(store.get());
    Constant::reset();
    {
        Runtime rt;
        auto [hud, opponent] = buildMatch(rt);
        opponent->Damage(10000); // the last opponent; the objective sees it in its next update
        if (killAfter < 0) std::raise(SIGKILL);
        for (int i = 0; i < 10 && !hud->matchEnded; ++i) rt.runFrames(1);
        if (!hud->matchEnded) std::_Exit(11);
        for (int k = 0; k < killAfter; ++k) rt.runFrames(1);
        std::raise(SIGKILL);
    }
    std::_Exit(12);
}

TEST(PayoutCrashTest, AKillAtAnyFrameOfThePayoutLeavesAllOrNothingAndTheWinIsSavedWhenDecided) {
    std::vector<int> kills = {-1, 0, 1, 2};
    for (int k = 15; k < kPanelFrames + 60; k += 45) kills.push_back(k);
    for (int k = kPanelFrames - 2; k <= kPanelFrames + 2; ++k) kills.push_back(k);
    for (int k : kills) {
        SCOPED_TRACE("killed " + std::to_string(k) + " frames after the win");
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        const std::string file = dir.file("keys.sqlite");
        ASSERT_NO_FATAL_FAILURE(saveBefore(file));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) playAndDie(file, k);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        const Saved after = read(file);
        EXPECT_TRUE(after == kBefore || after == kAfterWin)
            << "coins " << after.coins << ", progress " << after.progress << ", gun parts " << after.gunParts
            << ", rockets " << after.rockets;
        EXPECT_TRUE(after == (k < 0 ? kBefore : kAfterWin)) << "coins " << after.coins;
    }
}

TEST(PayoutCrashTest, AWinThatCannotBeSavedIsLoggedKeptAndSavedOnRetry) {
    TempDir dir;
    const std::string file = dir.file("keys.sqlite");
    ASSERT_NO_FATAL_FAILURE(saveBefore(file));
    support::LogCapture log;
    Log::setStderrEnabled(false);
    {
        std::string error;
        auto store = KeyStore::open(file, &error);
        ASSERT_TRUE(store) << error;
        Prefs::use(store.get());
        Constant::reset();
        Runtime rt;
        auto [hud, opponent] = buildMatch(rt);

        // Another writer holds the database: the win's transaction cannot commit.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        opponent->Damage(10000);
        rt.runFrames(2);
        ASSERT_TRUE(hud->matchEnded);
        EXPECT_FALSE(hud->outcome.saved);
        EXPECT_TRUE(Prefs::hasUnsaved());
        const std::vector<std::string> errors = log.errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("the win could not be saved"), std::string::npos) << errors.back();
        EXPECT_EQ(Prefs::getInt("Coins"), kAfterWin.coins) << "kept in memory for the retry";
        rt.advance(11.2);
        EXPECT_TRUE(rt.find("Canvas/CompleteDerbyPanel", true)->activeInHierarchy()) << "the match goes on";
        // Read by the other connection, inside its own transaction: nothing half-written.
        auto onDisk = [&](const char* key) {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(other, "SELECT value FROM keystore WHERE key = ?", -1, &q, nullptr);
            sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
            const int v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
            sqlite3_finalize(q);
            return v;
        };
        EXPECT_TRUE((Saved{onDisk("Coins"), onDisk("LevelLockFormMode1"), onDisk("UnlockGun00GunValue"),
                           onDisk("Rockets")}) == kBefore);

        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(Prefs::retryUnsaved());
        Prefs::use(nullptr);
    }
    Log::setStderrEnabled(true);
    EXPECT_TRUE(read(file) == kAfterWin);
}

} // namespace
