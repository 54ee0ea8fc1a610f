#pragma once
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class CarMovingScript;
class SoundManager;
class Tutorial;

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

    void awake() override;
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
    // Starts the lead-in (report, banner, 5 s, the match) on this component.
    void WaitForGamePlay();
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
    void CarStartingTexture();
};
