/*
 * Works out what an ended match writes to the saved keys, then stores it in one call. loss()
 * carries over the rocket and shield stock; win() starts from that and adds progress, coins and,
 * for Durby and Shooting, at most one level reward, each queued in MatchOutcome::writes. Nothing
 * is stored before commit(), so the amounts read while the outcome is built are those from before
 * the payout.
 */
#include "game/match/MatchPayout.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

using engine::Prefs;

namespace {
// One entry per key: a later value replaces an earlier one.
void put(std::vector<std::pair<std::string, int>>& writes, const std::string& key, int value) {
    for (auto& w : writes)
        if (w.first == key) {
            w.second = value;
            return;
        }
    writes.emplace_back(key, value);
}
} // namespace

// Only a win at or beyond the current progress raises it, and by one step: progress 4 with cap 10
// becomes 5 after level 4 but stays 4 after level 2. At 10 the cap holds it.
int MatchPayout::raisedProgress(int level, int progress, int cap) {
    if (level < progress) return progress;
    return std::min(SavedNumbers::add(progress, 1), cap);
}

std::string MatchPayout::progressKey(ModeType mode) {
    switch (mode) {
    case ModeType::Durby: return PrefStrings::LevelLockFormMode1;
    case ModeType::Shooting: return PrefStrings::LevelLockFormMode2;
    case ModeType::Vs: return PrefStrings::LevelLockFormMode3;
    default: return {};
    }
}

// Returns the first matching row that can be paid, so row order is priority. A gun row takes the
// lowest gun not yet unlocked for the selected bus; when all are unlocked the row is passed over
// and later rows get their turn.
std::optional<MatchOutcome::Reward> MatchPayout::chooseReward(const std::vector<RewardAssignment>& rows, int level,
                                                              ModeType mode) {
    const int v = Prefs::getInt(PrefStrings::SelectedBus, 0);
    for (const RewardAssignment& row : rows) {
        if (row.levelNo != level || row.modeType != mode) continue;
        if (row.rewardType == RewardType::Items) {
            if (row.itemsType != ItemsType::Shields && row.itemsType != ItemsType::Rockets) continue;
            return MatchOutcome::Reward{row};
        }
        if (row.rewardType == RewardType::Gun) {
            int gun = -1;
            for (int g = 0; g < kGuns && gun < 0; ++g)
                if (Prefs::getInt(PrefKey::make(PrefStrings::UnlockGun, g, v)) != 1) gun = g;
            if (gun < 0) continue;
            MatchOutcome::Reward r{row};
            r.gun = gun;
            return r;
        }
    }
    return std::nullopt;
}

void MatchPayout::addRewardWrites(MatchOutcome::Reward& r, int& rockets, int& shields,
                                  std::vector<std::pair<std::string, int>>& writes) {
    if (r.row.rewardType == RewardType::Items) {
        const bool shield = r.row.itemsType == ItemsType::Shields;
        int& stock = shield ? shields : rockets;
        stock = std::max(0, SavedNumbers::add(stock, r.row.value));
        // loss() has already queued this key, so the entry must be replaced and not added twice: 3
        // rockets plus a reward of 2 leaves a single entry of 5.
        put(writes, shield ? PrefStrings::Shields : PrefStrings::Rockets, stock);
        return;
    }
    const int v = Prefs::getInt(PrefStrings::SelectedBus, 0);
    const std::string partsKey = PrefKey::make(PrefStrings::UnlockGun, r.gun, v, PrefStrings::GunValue);
    r.parts = SavedNumbers::add(Prefs::getInt(partsKey, 0), r.row.value);
    put(writes, partsKey, r.parts);
    r.gunUnlocked = r.parts >= kGunParts;
    // Queued together with the parts count, so the unlock and the parts that earned it go into the
    // same save.
    if (r.gunUnlocked) put(writes, PrefKey::make(PrefStrings::UnlockGun, r.gun, v), 1);
}

MatchOutcome MatchPayout::loss(const MatchState& state) {
    MatchOutcome o;
    o.rockets = state.totalRockets;
    o.shields = state.totalShields;
    o.writes = {{PrefStrings::Rockets, o.rockets}, {PrefStrings::Shields, o.shields}};
    return o;
}

MatchOutcome MatchPayout::win(const MatchState& state, const std::vector<RewardAssignment>& rows, int progressCap) {
    MatchOutcome o = loss(state);
    o.won = true;
    const ModeType mode = state.modeType;
    o.progressKey = progressKey(mode);
    if (!o.progressKey.empty()) {
        const int before = Prefs::getInt(o.progressKey, 0);
        o.progress = before;
        if (state.SelectedLevel >= before) {
            // The cap is lifted to at least the present progress, so a win cannot lower a saved
            // value that lies above it: before 12 with cap 10 stays 12.
            o.progress = raisedProgress(state.SelectedLevel, before, std::max(progressCap, before));
            o.writes.emplace_back(o.progressKey, o.progress);
        }
    }
    o.coinsPaid = mode == ModeType::Flag ? state.FlagModeScore : mode == ModeType::Vs ? state.VSModeScore : state.LevelScore;
    o.writes.emplace_back(PrefStrings::Coins, SavedNumbers::add(Prefs::getInt(PrefStrings::Coins, 0), o.coinsPaid));
    if (mode == ModeType::Durby || mode == ModeType::Shooting) {
        o.reward = chooseReward(rows, state.SelectedLevel, mode);
        if (o.reward) addRewardWrites(*o.reward, o.rockets, o.shields, o.writes);
    }
    return o;
}

// A failed save changes nothing in the outcome but the saved flag, so its amounts can still be
// shown.
bool MatchPayout::commit(MatchOutcome& o) {
    o.saved = Prefs::setMany(o.writes);
    if (!o.saved)
        engine::Log::error("Match: the " + std::string(o.won ? "win" : "stock") +
                           " could not be saved (" + Prefs::lastWriteError() +
                           "); it is kept and written again with the next save");
    return o.saved;
}
