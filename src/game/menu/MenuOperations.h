/*
 * Gathers the strings by which the menu's operations are called, so that code wiring a button or a
 * script can refer to a checked identifier instead of typing the text again. Apart from the two
 * tutorial entries, the names follow the methods of the menu controller. The compiler checks the
 * identifier only, not the text behind it, so each value has to stay equal to the name its
 * operation is exposed under.
 */
#pragma once
#include <string>

// Operation names of the menu controller and the tutorial that the menu scene's buttons and
// scripts reach by name; a typo here is a compile error.
struct MenuOperations {
    static inline const std::string Play = "Play";
    // The controller's method takes the mode as an int, just as ModeEnvSelection takes an index;
    // the other controller methods named here take no argument, so for them the name alone is
    // enough.
    static inline const std::string ModeSelection = "ModeSelection";
    static inline const std::string ModePlayerIncrement = "ModePlayerIncrement";
    static inline const std::string ModePlayerDecrement = "ModePlayerDecrement";
    static inline const std::string ModeMatchTimeIncrement = "ModeMatchTimeIncrement";
    static inline const std::string ModeMatchTimeDecrement = "ModeMatchTimeDecrement";
    static inline const std::string ModePanelNext = "ModePanelNext";
    static inline const std::string ModeEnvSelection = "ModeEnvSelection";
    static inline const std::string Selectvehicle = "Selectvehicle";
    static inline const std::string Mode3SceneLoad = "Mode3SceneLoad";
    static inline const std::string WaitForGamePlay = "WaitForGamePlay";
    static inline const std::string loadGameplayScene = "loadGameplayScene";
    static inline const std::string OnBackPressed = "OnBackPressed";
    static inline const std::string OnMusicPressed = "OnMusicPressed";
    static inline const std::string SettingPanelon = "SettingPanelon";
    static inline const std::string SettingPaneloff = "SettingPaneloff";
    static inline const std::string Exitpanelon = "Exitpanelon";
    static inline const std::string Exitpaneloff = "Exitpaneloff";
    static inline const std::string Yes = "Yes";
    static inline const std::string RateUs = "RateUs";
    static inline const std::string MoregamesPressed = "MoregamesPressed";
    static inline const std::string ButtonClickSound = "ButtonClickSound";
    static inline const std::string CheckModeUnlocking = "CheckModeUnlocking";
    static inline const std::string CarStartingTexture = "CarStartingTexture";
    // The scene's own wiring after a mode button.
    static inline const std::string OpenGarage = "OpenGarage";
    static inline const std::string OpenVsModePanel = "OpenVsModePanel";
    static inline const std::string HideHints = "HideHints";

    // Tutorial
    static inline const std::string Window = "Window";
    static inline const std::string HideWindow = "HideWindow";
};
