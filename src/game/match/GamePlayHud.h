#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/FlagResultStore.h"
#include "game/match/LevelCompleteRefrences.h"
#include "game/match/ModeType.h"
#include "game/match/RewardAssignment.h"

// The in-match canvas controller: holds the running match's state (mode, Flag timer, VS head
// counts, rocket and shield stock, scores), drives the HUD elements, and runs the win and
// failure sequences. Lives on the canvas tagged "Menu". Every public operation is also
// exposed by name for buttons, scripts and other subsystems.
//
// Other subsystems are reached by type and operation name, so any of them may be absent:
// "CarController" on the player (ActivateParticles, ActiveShield, FireRocket), the first
// "ShootController" (Shooting_Button_Down), "FlagModeScript" on the player (field flagCount),
// "Tutorial" (Window with the window number), "LevelLoader" (fields levelsArray.count,
// levelsArray_gun.count, Vs_levelsArray.count, flagNPCCharacters.count and, per record i,
// flagNPCCharacters[i].name / flagNPCCharacters[i].flagCount).
class GamePlayHud : public engine::Component {
    DERBY_COMPONENT(GamePlayHud)
public:
    using ModeType = ::ModeType;
    using RewardType = ::RewardType;
    using ItemsType = ::ItemsType;
    using RewardAssignment = ::RewardAssignment;
    using LevelCompleteRefrences = ::LevelCompleteRefrences;
    using FlagResultStore = ::FlagResultStore;
    using ObjRef = engine::Ref<engine::GameObject>;

    // Tutorial window numbers the HUD asks for.
    static constexpr int kWindowHomePress = 5;
    static constexpr int kWindowNoScreen = 11;
    static constexpr float kPausedTimeScale = 0.0001f;
    static constexpr float kFrozenTimeScale = 0.0000000001f;

    GamePlayHud();

    // Scene values
    ObjRef HealthBar; // carries an Image
    ObjRef PauseDialog, StartText, LevelFail, rateUs, Objectivedialog;
    ObjRef TimeObject, FlagObject;
    engine::Ref<engine::Text> TimeText, FlagText;
    LevelCompleteRefrences FlagWinRef1, FlagWinRef2, FlagWinRef3, FlagWinRef4, FlagWinRef5, FlagWinRef6;
    engine::Ref<engine::Image> HelathEffect2D;
    ObjRef ShieldEffect2D, GetHealthText;
    engine::Ref<engine::Text> rocketCountText, shieldCountText;
    ObjRef RocketButton, ShieldButton;
    std::shared_ptr<engine::AudioClip> SheildActiveSound;
    engine::Ref<engine::Component> levelLoader; // found by type name at start when unset
    engine::Ref<engine::Component> tutorial;    // likewise; may be absent
    engine::Ref<engine::Component> drivingControls;
    std::vector<ObjRef> raceUiButtons;
    engine::Ref<engine::Text> AirStrikeText;

    ObjRef LevelCompleteDerby, LevelCompleteShoot, LevelCompleteFlag, LevelCompleteVS;
    ObjRef FinalCutSceneObject;
    // The reward table; rows carried by "LevelRewards" components in the scene are added
    // after these when the check runs.
    std::vector<RewardAssignment> rewardAssignments;
    ObjRef rewardAssignmentPanel;
    engine::Ref<engine::Image> rewardImageRef;
    engine::Ref<engine::Text> rewardValTextRef;
    std::vector<std::string> totalGunSprites;
    engine::Ref<engine::Image> gunRewardForeground; // its parent object is the whole bar
    std::string rocketSprite = "rocket", shieldSprite = "shield";

    // Match state
    int SelectedLevel = 0;
    ObjRef Player;
    ObjRef SoundManager; // the object tagged "Sound"
    engine::Ref<engine::Component> fire;
    engine::Ref<engine::Component> adcm;
    int VSModeAICarCount = 0;
    int VSModeEnemyCarCount = 0;
    bool VSModeAllEnemydead = false;
    int LevelScore = 100;
    int FlagModeScore = 0;
    int VSModeScore = 0;
    std::vector<LevelCompleteRefrences> FlagModeEnemyTextRefrences;
    std::vector<FlagResultStore> flagResultStore;
    int matchTime = 0;
    int localMatchTime = 0;
    bool gameTimeStart = false;
    float waitTime = 0;
    int minuts = 0, seconds = 0;
    ModeType modeType = ModeType::Durby;
    int PlayerCount = 0;
    int totalRockets = 0, totalShields = 0;
    bool rewardAvail = false;
    int targetFrameRate = 0;   // requested from the platform; recorded only
    int storePageRequests = 0; // rate-us presses that asked for the store page
    bool matchEnded = false;   // a win or a failure has begun
    bool matchFailed = false;  // ...and it was the failure

    void awake() override;
    void start() override;
    void update() override;

    void UpdateHeealth(float h);
    void ShowFailedDialog();
    void ShowLevelCompleteDialog();
    void MatchTimeOver();
    void AddShield(int n);
    void AddRocket(int n);
    void HideShield2DEffect();
    void ShieldActiveButton();
    void FireRocket();
    void gun_fire();
    void FlagTextUpdate(int flags);
    void ShowStartText();
    void OnPausePressed();
    void OnResumePressed();
    void OnRestartPressed();
    void OnHomePressed();
    void OnNextPressed();
    void DisableRaceUI();
    void RepawnPlayer();
    void RateUs();
    void RateUsLater();
    void CloseObjectiveDialog();
    bool RewardAssignmentCheck();
    void ShowLevelWinPanelAfterPartsShow();
    void RewardPanelYessButton();

    // The timer display for a number of seconds ("02:59").
    static std::string timerText(int secondsLeft);
    // Highest flag count first; equal counts keep their order.
    static void sortFlagResults(std::vector<FlagResultStore>& results);
    // The progress key after a win of `level`: raised by one (to at most cap) only when
    // the won level was the newest unlocked one.
    static int raisedProgress(int level, int progress, int cap);

private:
    void showFailedPanel();
    void endSequence();
    void showCompletePanel();
    void playSound(int n);
    void saveStock();
    void showCount(engine::Text* t, int n);
    void setOverlayAlpha(float a);
    engine::Component* powerUps() const;
    bool hasFacade() const;
    int mode() const { return static_cast<int>(modeType); }
    void winPayout();
    void unlockProgress(const std::string& key, int cap);
    std::vector<RewardAssignment> rewardRows() const;
};
