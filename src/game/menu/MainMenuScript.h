#pragma once
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/menu/Tutorial.h"

class CarMovingScript;
class SoundManager;

// One mode button of the mode selection and its lock caption.
struct ModeButtonInfo {
    engine::Ref<engine::Button> buttonRefrence;
    engine::Ref<engine::Text> buttonText;
    int unlockAfter = 0;
};

// The menu controller: the panels of the menu, the start-up checks, the mode and match
// set-up, the hand-over to the garage and the level selection, the loading of the match and
// the small title-screen buttons.
class MainMenuScript : public engine::Component {
    DERBY_COMPONENT(MainMenuScript)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    ObjRef mianMenu;
    ModeButtonInfo DeathModeButton, SurvivalModeButton, FlagModeButton, VSModeButton;
    ObjRef ModeSelectionMain;
    ObjRef FlagModePanel, VsModePanel;
    engine::Ref<engine::Text> textModePlayerFlag, textModeTimeFlag;
    engine::Ref<engine::Text> textModePlayerVS, textModeTimeVS;
    ObjRef EnviorenmnetPanel;
    ObjRef vehicleSelectionUi;
    ObjRef levelSelection;
    ObjRef MenuMusic;
    ObjRef MusicON, MusicOFF;
    ObjRef Exitpanel, settingPanel;
    ObjRef loadingPanal;
    engine::Ref<CarMovingScript> carMovingScript;
    engine::Ref<Tutorial> tutorial;
    ObjRef SoundManager;
    engine::Ref<::SoundManager> soundManager;
    int playerCount = 3;
    int matchTime = 180;
    engine::Ref<engine::Component> adcm;

    MainMenuScript();
    void start() override;

    void Play();
    void ModeSelection(int selectedMode);
    void ModePlayerIncrement();
    void ModePlayerDecrement();
    void ModeMatchTimeIncrement();
    void ModeMatchTimeDecrement();
    void ModePanelNext();
    void ModeEnvSelection(int index);
    void Selectvehicle();
    void Mode3SceneLoad();
    // Starts the lead-in (report, banner, 5 s, the match) on this component's object, which
    // the menu never hides. A second start while one runs is ignored.
    void WaitForGamePlay();
    bool leadInRunning() const { return leadIn_; }
    void loadGameplayScene();
    void OnBackPressed();
    void OnMusicPressed();
    void SettingPanelon();
    void SettingPaneloff();
    void Exitpanelon();
    void Exitpaneloff();
    void Yes();
    void RateUs();
    void MoregamesPressed();
    void ButtonClickSound();
    void CheckModeUnlocking();
    static void AssignTimeValues(int matchTimeVal, engine::Text* matchTimeValText);
    // The text AssignTimeValues writes: "03:00" for 180, "10:00" for 600.
    static std::string matchTimeText(int matchTimeVal);
    void CarStartingTexture();

    // The scene's wiring after a mode button: Derby and Shooting go on to the garage, VS to
    // its set-up panel (showing the values it will store).
    void OpenGarage();
    void OpenVsModePanel();
    // The Flag and VS set-up have no hint: the one of the mode selection goes.
    void HideHints();

    // Garage vehicles that get a first skin on a first game, and the two skins drawn.
    static constexpr int kGarageVehicles = 15;
    static constexpr int kFirstSkinMin = 3, kFirstSkinMax = 4;

private:
    // Shows a screen and puts it on the back stack (once, when it is not already on top).
    void showScreen(const ObjRef& panel);
    // Hides a pop-up and takes it off the back stack when it is on top.
    void closePopup(const ObjRef& panel);
    void clickSound();
    void tutorialWindow(Tutorial::WindowType type);
    // After Back: the hint of the screen now in front, as when it was first shown.
    void restoreHint();
    int savedMode() const;
    engine::Routine leadIn();

    bool leadIn_ = false;
};
