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
#include "game/match/MatchEvents.h"
#include "game/match/MatchOutcome.h"
#include "game/match/MatchState.h"
#include "game/match/ModeType.h"
#include "game/match/RewardAssignment.h"

class CarController;
class LevelLoader;
class ShootController;

// The in-match canvas: shows the running match (its state and rules are in MatchState,
// its pay-out in MatchPayout) and carries the operations the buttons, the keys and the
// other subsystems call. Lives on the canvas tagged "Menu". Every public operation is also
// exposed by name for buttons, scripts and other subsystems. Vehicle health reaches it
// through MatchEvents.
//
// Reached by type: the scene's LevelLoader (level lists, Flag records) and LevelRewards, the
// player's CarController (ActivateParticles, ActiveShield, FireRocket), ShootController
// (looked up on each press: the vehicle comes after the HUD) and FlagModeScript (its flags).
// Reached by type and operation name, so it may be absent: "Tutorial" (Window with the
// window number).
class GamePlayHud : public engine::Component, public MatchEvents {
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
    engine::Ref<LevelLoader> levelLoader;    // found at start when unset
    engine::Ref<engine::Component> tutorial; // found by type name at start; may be absent
    engine::Ref<engine::Component> drivingControls;
    std::vector<ObjRef> raceUiButtons;
    engine::Ref<engine::Text> AirStrikeText;
    // The view's own extras: the vehicle's name over the health bar, and a red flash at the
    // window's edges on each hit (over the damage vignette), fading in kHitFlashTime.
    engine::Ref<engine::Text> vehicleNameText;
    engine::Ref<engine::Image> hitFlash;
    static constexpr float kHitFlashTime = 0.45f;
    float hitFlashLeft = 0;  // seconds of the last hit's flash still to run
    float shownHealth = 1;   // the health fraction last shown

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

    // The match
    MatchState state;
    // The outcome saved when the match ended (the win's pay-out, or the stock at a loss).
    MatchOutcome outcome;
    const int& SelectedLevel = state.SelectedLevel; // the level the match was built with
    const bool& matchEnded = state.matchEnded;
    const bool& matchFailed = state.matchFailed;
    ObjRef Player;
    ObjRef SoundManager; // the object tagged "Sound"
    engine::Ref<ShootController> fire; // the player's gun at the last press or release
    engine::Ref<engine::Component> adcm;
    std::vector<LevelCompleteRefrences> FlagModeEnemyTextRefrences;
    bool rewardAvail = false;
    bool raceUiOff = false;     // the driving controls are switched off
    int targetFrameRate = 0;   // requested from the platform; recorded only
    int storePageRequests = 0; // rate-us presses that asked for the store page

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
    void gun_release(); // the fire control let go: the player's gun stops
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

    // MatchEvents
    void playerHealthChanged(float fraction) override { UpdateHeealth(fraction); }
    void playerDestroyed() override;
    void vsVehicleDestroyed(Side side) override;
    int matchLevel() const override { return state.SelectedLevel; }

    static std::string timerText(int secondsLeft) { return MatchState::timerText(secondsLeft); }
    // The name shown for a vehicle object ("Rustbucket", without a "(Clone)" or copy number).
    static std::string vehicleName(const std::string& objectName);
    // The health bar's colour at a health fraction: green, through yellow, to red.
    static engine::Color healthColor(float fraction);
    static void sortFlagResults(std::vector<FlagResultStore>& results) { MatchState::sortFlagResults(results); }

private:
    ShootController* playerGun();
    void showFailedPanel();
    void endSequence();
    void showCompletePanel();
    void showReward(const MatchOutcome::Reward& r);
    void showStock();
    void playSound(int n);
    void releaseMatchTime();
    void saveStock();
    void setOverlayAlpha(float a);
    void showHitFlash();
    void hideReadouts();
    CarController* powerUps() const;
    void burst(const char* name);
    bool hasFacade() const;
    int mode() const { return state.mode(); }
    LevelLoader* loader();
    int progressCap();
    std::vector<RewardAssignment> rewardRows() const;
};
