#pragma once
#include <string>

#include "engine/vehicle/TouchDrivingControls.h"

// Process-wide game state shared by every scene; not saved. Reached where used, never
// cached across a scene load.
struct Constant {
    static inline int currentLevel = 1;
    static inline int NumberOfLeveUnlock = 1;
    static inline int Selected_Level = 0;
    static inline int EnemyTaskLevelBase = 0;
    static inline int LevelBaseCoins = 0;
    static inline bool Isnext = false;
    static inline std::string CurrentScene;
    static inline const std::string HomeScreen = "MainMenu";
    static inline const std::string GameplayScreen = "GamePlayNew";
    static inline const std::string LoadingScreen = "Loading";
    static inline const std::string level = "Level";
    static inline const std::string MenuMusic = "MenuMusic";
    static inline const std::string Sound = "Sound";
    static inline const std::string Friend1 = "friend1";
    static inline const std::string Friend2 = "friend2";
    static inline const std::string Wife = "Wife";
    // The application's store identifier; filled from the settings at start.
    static inline std::string Package_Name = "com.example.derby";
    // When the match shows its on-screen driving controls; from the settings at start.
    static inline engine::TouchDrivingControls::Show touchControls = engine::TouchDrivingControls::Show::OnFirstTouch;

    static bool GetMusicStatus();
    static void SetMusicStatus(bool off);
    static bool GetSoundStatus();
    static bool Getfriend1Status();
    static bool Getfriend2Status();
    static bool GetWifeStatus();

    // Reads a field by name for scripts and the inspector ("NumberOfLeveUnlock").
    static bool readField(const std::string& name, std::string& out);
    // Back to the start-of-process values (tests; the process itself never needs it).
    static void reset();
};
