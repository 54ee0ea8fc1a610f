#pragma once
#include <string>

// Names of the most used saved keys; keys are read through these, not literal copies.
struct PrefStrings {
    static inline const std::string LevelLockFormMode1 = "LevelLockFormMode1";
    static inline const std::string LevelLockFormMode2 = "LevelLockFormMode2";
    static inline const std::string LevelLockFormMode3 = "LevelLockFormMode3";
    static inline const std::string ModeSelection = "ModeSelection";
    static inline const std::string SelectedLevel = "SelectedLevel";
    static inline const std::string UnlockCarIndex = "UnlockCarIndex";
    static inline const std::string Coins = "Coins";
    static inline const std::string SelectedBus = "SelectedBus";
    static inline const std::string SelectedGun = "Selectgun"; // the key differs from the field name
    static inline const std::string UnlockGun = "UnlockGun";
    static inline const std::string PlayerCount = "PlayerCount";
    static inline const std::string EnvironmentSelection = "EnvironmentSelection";
    static inline const std::string MatchTime = "MatchTime";
    static inline const std::string Rockets = "Rockets";
    static inline const std::string Shields = "Shields";
    static inline const std::string GunValue = "GunValue";
};
