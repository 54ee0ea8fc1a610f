#pragma once

// The progress counts the older mode lock and level buttons compare with.
struct LevelProgress {
    // Derby levels won. The game never writes "UnlockMode1Levels" itself, so the count is
    // "LevelLockFormMode1", which every first win of the newest Derby level raises by one; a
    // saved "UnlockMode1Levels" counts where it is higher. Negative values read as 0.
    static int UnlockMode1Levels();
};
