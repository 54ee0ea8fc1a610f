#pragma once
#include <string>

// Names of the operations and component types that are reached by name: buttons and
// animation events bind by name, and components that may be absent (tutorial, slow motion,
// the ads facade) are found and called by name. A typo here is a compile error
// instead of a call that silently does nothing.
struct Operations {
    // Match HUD (GamePlayHud)
    static inline const std::string UpdateHeealth = "UpdateHeealth";
    static inline const std::string ShowFailedDialog = "ShowFailedDialog";
    static inline const std::string ShowLevelCompleteDialog = "ShowLevelCompleteDialog";
    static inline const std::string MatchTimeOver = "MatchTimeOver";
    static inline const std::string AddShield = "AddShield";
    static inline const std::string AddRocket = "AddRocket";
    static inline const std::string HideShield2DEffect = "HideShield2DEffect";
    static inline const std::string ShieldActiveButton = "ShieldActiveButton";
    static inline const std::string FireRocket = "FireRocket";
    static inline const std::string gun_fire = "gun_fire";
    static inline const std::string gun_release = "gun_release";
    static inline const std::string FlagTextUpdate = "FlagTextUpdate";
    static inline const std::string ShowStartText = "ShowStartText";
    static inline const std::string OnPausePressed = "OnPausePressed";
    static inline const std::string OnResumePressed = "OnResumePressed";
    static inline const std::string OnRestartPressed = "OnRestartPressed";
    static inline const std::string OnHomePressed = "OnHomePressed";
    static inline const std::string OnNextPressed = "OnNextPressed";
    static inline const std::string DisableRaceUI = "DisableRaceUI";
    static inline const std::string RepawnPlayer = "RepawnPlayer";
    static inline const std::string RateUs = "RateUs";
    static inline const std::string RateUsLater = "RateUsLater";
    static inline const std::string CloseObjectiveDialog = "CloseObjectiveDialog";
    static inline const std::string RewardAssignmentCheck = "RewardAssignmentCheck";
    static inline const std::string ShowLevelWinPanelAfterPartsShow = "ShowLevelWinPanelAfterPartsShow";
    static inline const std::string RewardPanelYessButton = "RewardPanelYessButton";

    // The player's gun (ShootController). The weapons kit's launcher that gates every gun,
    // the power-ups (CarController) and the missile launchers (MissileSystem) are reached
    // through their types.
    static inline const std::string Shooting_Button_Down = "Shooting_Button_Down";
    static inline const std::string Shooting_Button_Up = "Shooting_Button_Up";

    // Tutorial, skins
    static inline const std::string TutorialType = "Tutorial";
    static inline const std::string Window = "Window";
    static inline const std::string CarSkinChangeType = "CarSkinChange";
    static inline const std::string CheckCarSkin = "CheckCarSkin";
    static inline const std::string skinEnemy = "enemy";   // CarSkinChange fields
    static inline const std::string skinPlayer = "player";

    // Cross-promotion in the main menu
    static inline const std::string jsonParsingType = "jsonParsing";
    static inline const std::string VelmiraManagerType = "VelmiraManager";
    static inline const std::string showVelmira = "showVelmira";
    static inline const std::string showIcons = "showIcons";
    static inline const std::string HideIcons = "HideIcons";

    // Ads facade (through AdsBridge)
    static inline const std::string showAdds = "showAdds";
    static inline const std::string ShowBigBanner = "ShowBigBanner";
    static inline const std::string HideBigBanner = "HideBigBanner";
    static inline const std::string Onpausepressed = "Onpausepressed";
    static inline const std::string backToHome = "backToHome";
    static inline const std::string LevelFailAnalytics = "LevelFailAnalytics";
    static inline const std::string LevelWinAnalytics = "LevelWinAnalytics";
    static inline const std::string LevelStart = "LevelStart";
    static inline const std::string modeselectionAnalytics = "modeselectionAnalytics";
};
