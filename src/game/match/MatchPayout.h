#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/match/MatchOutcome.h"
#include "game/match/MatchState.h"
#include "game/match/RewardAssignment.h"

// The pay-out of a match: decides what a win (or a loss) leaves in the saved keys
// (coins, the next level unlocked, a level reward, the rocket and shield stock) and commits
// it in one transaction, all or nothing. Reads the keys; writes only in commit().
class MatchPayout {
public:
    // The win of the match in `state`. `rows` is the reward table; `progressCap` the
    // highest level index of the mode's list.
    static MatchOutcome win(const MatchState& state, const std::vector<RewardAssignment>& rows, int progressCap);
    // A loss keeps only the stock.
    static MatchOutcome loss(const MatchState& state);

    // The first row of `rows` for this level and mode that can be served (unknown item or
    // reward kinds, and gun parts for a vehicle owning every gun, are skipped).
    static std::optional<MatchOutcome::Reward> chooseReward(const std::vector<RewardAssignment>& rows, int level, ModeType mode);
    // The keys a reward writes, counted on top of the given stock.
    static void addRewardWrites(MatchOutcome::Reward& reward, int& rockets, int& shields,
                                std::vector<std::pair<std::string, int>>& writes);

    // Saves o.writes in one transaction; sets and returns o.saved. A failure is logged and
    // the values stay in memory as unsaved, to be written again with the next save.
    static bool commit(MatchOutcome& o);

    // The progress key after a win of `level`: raised by one (to at most cap) only when
    // the won level was the newest unlocked one.
    static int raisedProgress(int level, int progress, int cap);
    // The mode's progress key; empty for Flag.
    static std::string progressKey(ModeType mode);

    static constexpr int kGunParts = 6; // parts that make a gun
    static constexpr int kGuns = 3;
};
