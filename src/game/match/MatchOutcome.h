#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/match/RewardAssignment.h"

// What an ended match leaves in the saved keys, decided in full before anything is
// written, so it is saved in one transaction and the panels show exactly that.
struct MatchOutcome {
    // A level reward handed out by a win.
    struct Reward {
        RewardAssignment row;
        int gun = -1;             // gun parts: the gun they belong to
        int parts = 0;            // gun parts: parts held now
        bool gunUnlocked = false; // gun parts: this reward completed the gun
    };

    bool won = false;
    int coinsPaid = 0;
    std::string progressKey; // empty when the mode has no progress
    int progress = 0;        // the progress key's value after the match
    std::optional<Reward> reward;
    int rockets = 0, shields = 0; // the stock after the match (a reward included)
    std::vector<std::pair<std::string, int>> writes;
    bool saved = false;
};
