/*
 * Reads two saved counts and answers with the larger: 5 under LevelLockFormMode1 and 3 under
 * UnlockMode1Levels give 5.
 */
#include "game/menu/LevelProgress.h"

#include <algorithm>
#include <limits>

#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

int LevelProgress::UnlockMode1Levels() {
    constexpr int top = std::numeric_limits<int>::max();
    const int won = SavedNumbers::read(PrefStrings::LevelLockFormMode1, 0, top, 0, "LevelProgress");
    const int saved = SavedNumbers::read("UnlockMode1Levels", 0, top, 0, "LevelProgress");
    return std::max(won, saved);
}
