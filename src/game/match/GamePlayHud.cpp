#include "game/match/GamePlayHud.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/TimeScaleOwner.h"
#include "engine/platform/StorePages.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Color.h"
#include "game/ads/AdsBridge.h"
#include "game/audio/SoundManager.h"
#include "game/match/FlagModeScript.h"
#include "game/match/LevelBaseTask.h"
#include "game/match/LevelLoader.h"
#include "game/match/LevelRewards.h"
#include "game/match/MatchPayout.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/SceneFlow.h"
#include "game/state/Tags.h"
#include "game/state/TimeRanks.h"
#include "game/utilities/ComponentCalls.h"
#include "game/weapons/CarController.h"
#include "game/weapons/ShootController.h"

using engine::Args;
using engine::GameObject;
using engine::Prefs;
using engine::Time;
using engine::Value;
using Op = Operations;

namespace {

void show(const engine::Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

void showCount(engine::Text* t, int n) {
    if (t) t->text = std::to_string(n);
}

int argInt(const Args& a, size_t i, int fallback) { return a.size() > i ? a[i].asInt() : fallback; }
float argFloat(const Args& a, size_t i, float fallback) { return a.size() > i ? a[i].asFloat() : fallback; }

int modeSelection() { return Prefs::getInt(PrefStrings::ModeSelection, 0); }

} // namespace

GamePlayHud::GamePlayHud() {
    // Exposed at construction so buttons and other subsystems can reach the HUD as soon as
    // the canvas exists.
    expose(Op::UpdateHeealth, [this](const Args& a) { UpdateHeealth(argFloat(a, 0, 1)); });
    expose(Op::ShowFailedDialog, [this](const Args&) { ShowFailedDialog(); });
    expose(Op::ShowLevelCompleteDialog, [this](const Args&) { ShowLevelCompleteDialog(); });
    expose(Op::MatchTimeOver, [this](const Args&) { MatchTimeOver(); });
    expose(Op::AddShield, [this](const Args& a) { AddShield(argInt(a, 0, 1)); });
    expose(Op::AddRocket, [this](const Args& a) { AddRocket(argInt(a, 0, 1)); });
    expose(Op::HideShield2DEffect, [this](const Args&) { HideShield2DEffect(); });
    expose(Op::ShieldActiveButton, [this](const Args&) { ShieldActiveButton(); });
    expose(Op::FireRocket, [this](const Args&) { FireRocket(); });
    expose(Op::gun_fire, [this](const Args&) { gun_fire(); });
    expose(Op::gun_release, [this](const Args&) { gun_release(); });
    expose(Op::FlagTextUpdate, [this](const Args& a) { FlagTextUpdate(argInt(a, 0, 0)); });
    expose(Op::ShowStartText, [this](const Args&) { ShowStartText(); });
    expose(Op::OnPausePressed, [this](const Args&) { OnPausePressed(); });
    expose(Op::OnResumePressed, [this](const Args&) { OnResumePressed(); });
    expose(Op::OnRestartPressed, [this](const Args&) { OnRestartPressed(); });
    expose(Op::OnHomePressed, [this](const Args&) { OnHomePressed(); });
    expose(Op::OnNextPressed, [this](const Args&) { OnNextPressed(); });
    expose(Op::DisableRaceUI, [this](const Args&) { DisableRaceUI(); });
    expose(Op::RepawnPlayer, [this](const Args&) { RepawnPlayer(); });
    expose(Op::RateUs, [this](const Args&) { RateUs(); });
    expose(Op::RateUsLater, [this](const Args&) { RateUsLater(); });
    expose(Op::CloseObjectiveDialog, [this](const Args&) { CloseObjectiveDialog(); });
    expose(Op::RewardAssignmentCheck, [this](const Args&) { RewardAssignmentCheck(); });
    expose(Op::ShowLevelWinPanelAfterPartsShow, [this](const Args&) { ShowLevelWinPanelAfterPartsShow(); });
    expose(Op::RewardPanelYessButton, [this](const Args&) { RewardPanelYessButton(); });
    expose("set:VSModeAICarCount",
           [this](const Args& a) { state.VSModeAICarCount = argInt(a, 0, state.VSModeAICarCount); });
    expose("set:VSModeEnemyCarCount",
           [this](const Args& a) { state.VSModeEnemyCarCount = argInt(a, 0, state.VSModeEnemyCarCount); });

    exposeField("VSModeAICarCount", [this] { return Value(state.VSModeAICarCount); });
    exposeField("VSModeEnemyCarCount", [this] { return Value(state.VSModeEnemyCarCount); });
    exposeField("VSModeAllEnemydead", [this] { return Value(state.VSModeAllEnemydead); });
    exposeField("SelectedLevel", [this] { return Value(state.SelectedLevel); });
    exposeField("modeType", [this] { return Value(mode()); });
    exposeField("totalRockets", [this] { return Value(state.totalRockets); });
    exposeField("totalShields", [this] { return Value(state.totalShields); });
    exposeField("localMatchTime", [this] { return Value(state.localMatchTime); });
    exposeField("gameTimeStart", [this] { return Value(state.gameTimeStart); });
    exposeField("LevelScore", [this] { return Value(state.LevelScore); });
    exposeField("FlagModeScore", [this] { return Value(state.FlagModeScore); });
    exposeField("VSModeScore", [this] { return Value(state.VSModeScore); });
    exposeField("rewardAvail", [this] { return Value(rewardAvail); });
    exposeField("targetFrameRate", [this] { return Value(targetFrameRate); });
    exposeField("outcomeSaved", [this] { return Value(outcome.saved); });
}

LevelLoader* GamePlayHud::loader() {
    if (!levelLoader) levelLoader = ComponentCalls::find<LevelLoader>();
    return levelLoader.get();
}

void GamePlayHud::awake() {
    // The time scale is 1 here: a scene load drops every request (TimeScaleOwner).
    targetFrameRate = 600;
    const int m = modeSelection();
    // The level the loader builds; without a loader (a bare canvas) the saved one, if sane.
    const LevelLoader* l = loader();
    const int level = l ? l->levelFor(m) : std::max(Prefs::getInt(PrefStrings::SelectedLevel, 0), 0);
    state.setUp(m, level);
}

void GamePlayHud::start() {
    adcm = ComponentCalls::findInScene(AdsBridge::FacadeType);
    {
        AdsBridge::Moment moment("match starts");
        AdsBridge::call(Op::HideBigBanner);
    }
    if (const LevelLoader* l = loader()) state.SelectedLevel = l->levelFor(mode());
    if (!tutorial) tutorial = ComponentCalls::findInScene(Op::TutorialType);
    SoundManager = engine::findWithTag(Tags::Sound);
    Player = engine::findWithTag(Tags::Player);

    ShowStartText();
    state.start();
    if (state.modeType == ModeType::Flag)
        FlagModeEnemyTextRefrences = {FlagWinRef1, FlagWinRef2, FlagWinRef3, FlagWinRef4, FlagWinRef5, FlagWinRef6};
    const bool timer = state.modeType == ModeType::Flag;
    show(TimeObject, timer);
    show(FlagObject, timer);

    showStock();
    if (state.totalRockets > 0) show(RocketButton, true);
    if (state.totalShields > 0) show(ShieldButton, true);
}

void GamePlayHud::update() {
    if (!Player) Player = engine::findWithTag(Tags::Player);
    if (engine::Text* name = vehicleNameText.get())
        if (const GameObject* p = Player.get()) name->text = vehicleName(p->name());
    showHitFlash();

    if (state.tick(Time::deltaTime())) {
        if (engine::Text* t = TimeText.get()) t->text = timerText(state.localMatchTime);
        if (state.timeIsUp()) MatchTimeOver();
    }
    if (state.vsAllDown()) MatchTimeOver();
}

void GamePlayHud::vsVehicleDestroyed(Side side) {
    if (side == Side::TeamMate) state.VSModeAICarCount -= 1;
    else state.VSModeEnemyCarCount -= 1;
}

void GamePlayHud::MatchTimeOver() {
    state.timeOver();
    if (state.modeType == ModeType::Vs) {
        ShowLevelCompleteDialog();
    } else if (state.modeType == ModeType::Flag) {
        std::vector<FlagResultStore> opponents;
        if (const LevelLoader* l = loader())
            for (const FlagNPCStruct& r : l->flagNPCCharacters) opponents.push_back({r.flagCount, r.name});
        GameObject* player = Player.get();
        const FlagModeScript* flags = player ? player->getComponent<FlagModeScript>() : nullptr;
        const int playerFlags = flags ? flags->flagCount : 0;
        const int rows = static_cast<int>(FlagModeEnemyTextRefrences.size());
        state.flagResults(playerFlags, opponents, rows);
        for (auto& row : FlagModeEnemyTextRefrences) show(row.rowObject, false);
        const auto& results = state.flagResultStore;
        for (size_t i = 0; i < results.size() && i < FlagModeEnemyTextRefrences.size(); ++i) {
            auto& row = FlagModeEnemyTextRefrences[i];
            show(row.rowObject, true);
            if (engine::Text* t = row.FlagCountText.get()) t->text = std::to_string(results[i].flagCount);
            if (engine::Text* t = row.EnemyNameText.get()) t->text = results[i].playerName;
        }
        ShowLevelCompleteDialog();
    }
}

void GamePlayHud::OnPausePressed() {
    // The panels of an ended match hold the only ways on.
    if (state.matchEnded) return;
    if (hasFacade()) {
        AdsBridge::Moment moment("pause");
        AdsBridge::call(Op::showAdds);
        AdsBridge::call(Op::ShowBigBanner);
    }
    AdsBridge::call(Op::Onpausepressed, {modeSelection(), SavedNumbers::add(state.SelectedLevel, 1)});
    show(PauseDialog, true);
    engine::TimeScaleOwner::request(TimeRanks::Pause, kPausedTimeScale);
}

void GamePlayHud::OnResumePressed() {
    {
        AdsBridge::Moment moment("resume");
        AdsBridge::call(Op::HideBigBanner);
    }
    playSound(0);
    engine::TimeScaleOwner::release(TimeRanks::Pause);
    show(PauseDialog, false);
}

void GamePlayHud::setOverlayAlpha(float a) {
    if (engine::Image* img = HelathEffect2D.get()) img->color = engine::Color(1, 1, 1, a);
}

CarController* GamePlayHud::powerUps() const {
    GameObject* player = Player.get();
    return player ? player->getComponentInChildren<CarController>() : nullptr;
}

void GamePlayHud::burst(const char* name) {
    if (CarController* c = powerUps()) c->startRoutine(c->ActivateParticles(name, 3));
}

void GamePlayHud::UpdateHeealth(float h) {
    if (GameObject* bar = HealthBar.get())
        if (auto* img = bar->getComponent<engine::Image>()) {
            img->fillAmount = h;
            img->color = healthColor(h);
        }
    const float loss = 1.0f - h;
    setOverlayAlpha(loss >= 0.7f ? 0.7f : loss);
    if (h >= 1.0f) burst("Health");
    // The hint is for driving on; once the match is over it would cover the panels' titles.
    show(GetHealthText, h <= 0.5f && !state.matchEnded);
    if (h < shownHealth && !state.matchEnded) hitFlashLeft = kHitFlashTime;
    shownHealth = h;
    showHitFlash();
}

void GamePlayHud::showHitFlash() {
    engine::Image* flash = hitFlash.get();
    if (!flash) return;
    if (hitFlashLeft > 0) hitFlashLeft = std::max(0.0f, hitFlashLeft - Time::unscaledDeltaTime());
    const float t = hitFlashLeft / kHitFlashTime; // 1 at the hit, 0 when it has faded
    flash->color = engine::Color(1, 1, 1, 0.85f * t * t);
    if (flash->gameObject().activeSelf() != (t > 0)) flash->gameObject().setActive(t > 0);
}

std::string GamePlayHud::vehicleName(const std::string& objectName) {
    std::string n = objectName;
    for (const char* tail : {" (Clone)", "(Clone)"})
        if (const size_t at = n.rfind(tail); at != std::string::npos && at + std::char_traits<char>::length(tail) == n.size())
            n.resize(at);
    return n;
}

engine::Color GamePlayHud::healthColor(float fraction) {
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    // Green at full health, yellow at half, red near the end.
    if (f >= 0.5f) return {(1 - f) * 2 * 0.95f + (f - 0.5f) * 2 * 0.2f, 0.85f, 0.15f, 1};
    return {0.95f, 0.15f + f * 2 * 0.7f, 0.1f, 1};
}

void GamePlayHud::showStock() {
    showCount(rocketCountText.get(), state.totalRockets);
    showCount(shieldCountText.get(), state.totalShields);
}

void GamePlayHud::AddShield(int n) {
    state.addShields(n);
    burst("Shield");
    showStock();
    if (!raceUiOff) show(ShieldButton, !state.shieldRaised && state.totalShields > 0);
}

void GamePlayHud::ShieldActiveButton() {
    // Button, key, gamepad and touch all come here: no shield without one in stock, and
    // not a second one while one is up.
    if (raceUiOff || !state.canRaiseShield()) return;
    state.raiseShield();
    show(ShieldEffect2D, true);
    if (CarController* c = powerUps()) c->ActiveShield();
    show(ShieldButton, false);
    if (auto* source = gameObject().getComponent<engine::AudioSource>()) {
        source->clip = SheildActiveSound;
        source->play();
    }
}

void GamePlayHud::HideShield2DEffect() {
    show(ShieldEffect2D, false);
    state.shieldEnded();
    showStock();
    if (!raceUiOff) show(ShieldButton, state.totalShields > 0);
}

void GamePlayHud::AddRocket(int n) {
    state.addRockets(n);
    burst("Rocket");
    showStock();
    if (!raceUiOff) show(RocketButton, state.totalRockets > 0);
}

void GamePlayHud::FireRocket() {
    // Every input path comes here: no rocket leaves without one in stock.
    if (raceUiOff || !state.canFireRocket()) return;
    if (CarController* c = powerUps()) c->FireRocket();
    state.useRocket();
    showStock();
    if (state.totalRockets <= 0) show(RocketButton, false);
}

// The player's vehicle (and its gun) is built after the HUD starts and may be replaced, so
// the gun is looked up on the player's vehicle at each press.
ShootController* GamePlayHud::playerGun() {
    if (!Player) Player = engine::findWithTag(Tags::Player);
    GameObject* player = Player.get();
    fire = player ? player->getComponentInChildren<ShootController>() : nullptr;
    return fire.get();
}

void GamePlayHud::gun_fire() {
    if (raceUiOff) return;
    if (ShootController* gun = playerGun()) gun->Shooting_Button_Down();
}

void GamePlayHud::gun_release() {
    if (ShootController* gun = playerGun()) gun->Shooting_Button_Up();
}

void GamePlayHud::FlagTextUpdate(int flags) {
    if (engine::Text* t = FlagText.get()) t->text = std::to_string(flags);
}

// The start text is the match banner: its end arms the player's kit launcher.
void GamePlayHud::ShowStartText() { show(StartText, true); }

void GamePlayHud::playerDestroyed() {
    const LevelBaseTask* task = engine::findObjectOfType<LevelBaseTask>();
    // A mutual kill: the win comes by its own rule (the kill objective, or VS's head count).
    if (!state.playerDestructionLoses(task && task->lastWaveCleared())) return;
    ShowFailedDialog();
}

void GamePlayHud::ShowFailedDialog() {
    // Vehicle health and the race finish call again on later hits and crossings; one
    // ending per match keeps the reports and panels single.
    if (!state.end(true)) return;
    outcome = MatchPayout::loss(state);
    MatchPayout::commit(outcome);
    DisableRaceUI();
    show(ShieldEffect2D, false);
    // A scheduled call rather than a routine: the canvas may be hidden (a wave change) when
    // the player is destroyed, and a hidden object's routines do not run.
    invoke("ShowFailedPanel", 2.0f, [this] { showFailedPanel(); });
}

void GamePlayHud::showFailedPanel() {
    AdsBridge::call(Op::LevelFailAnalytics, {modeSelection() + 1, 1});
    if (hasFacade()) {
        AdsBridge::Moment moment("level failed");
        AdsBridge::call(Op::showAdds);
        AdsBridge::call(Op::ShowBigBanner);
    }
    hideReadouts();
    show(LevelFail, true);
    playSound(2);
}

void GamePlayHud::saveStock() {
    if (!Prefs::setMany({{PrefStrings::Rockets, state.totalRockets}, {PrefStrings::Shields, state.totalShields}}))
        engine::Log::error("Match: the rocket and shield stock could not be saved (" + Prefs::lastWriteError() + ")");
}

void GamePlayHud::OnRestartPressed() {
    playSound(0);
    {
        AdsBridge::Moment moment("restart");
        AdsBridge::call(Op::HideBigBanner);
    }
    releaseMatchTime();
    saveStock();
    show(PauseDialog, false);
    SceneFlow::OnRestartPressed();
}

void GamePlayHud::OnHomePressed() {
    if (hasFacade()) {
        AdsBridge::Moment moment("home");
        AdsBridge::call(Op::showAdds);
        AdsBridge::call(Op::HideBigBanner);
    }
    AdsBridge::call(Op::backToHome, {modeSelection(), SavedNumbers::add(state.SelectedLevel, 1)});
    if (tutorial && Prefs::getInt(PrefStrings::LevelLockFormMode1) == 1)
        ComponentCalls::call(tutorial.get(), Op::Window, {kWindowNoScreen});
    playSound(0);
    releaseMatchTime();
    saveStock();
    show(PauseDialog, false);
    SceneFlow::OnHomePressed();
}

void GamePlayHud::OnNextPressed() {
    Constant::Isnext = true;
    if (state.modeType == ModeType::Durby) {
        int env = Prefs::getInt(PrefStrings::EnvironmentSelection, 0);
        if (env == 1) env = 0;
        Prefs::setInt(PrefStrings::EnvironmentSelection, env == 0 ? 2 : (env == 2 ? 0 : env));
    }
    {
        AdsBridge::Moment moment("next level");
        AdsBridge::call(Op::HideBigBanner);
    }
    const int level = state.SelectedLevel;
    int next = SavedNumbers::add(level, 1);
    // After the last level of a mode's list that level is played again (Flag has no list).
    if (state.modeType != ModeType::Flag)
        if (const LevelLoader* l = loader(); l && l->levelCount(mode()) == level + 1) next = level;
    SceneFlow::OnNextPressed(next);
    playSound(0);
}

void GamePlayHud::DisableRaceUI() {
    raceUiOff = true;
    show(GetHealthText, false); // a hint for driving on; the end's panels take its place
    hitFlashLeft = 0;
    ComponentCalls::setEnabled(drivingControls.get(), false);
    for (auto& b : raceUiButtons) show(b, false);
}

void GamePlayHud::RepawnPlayer() {
    if (raceUiOff) return;
    GameObject* player = Player.get();
    if (!player) return;
    engine::Transform& t = player->transform();
    const engine::Vector3 p = t.position();
    const float heading = t.eulerAngles().y;
    t.setPositionAndRotation({p.x, p.y + 5.0f, p.z}, engine::Quaternion::euler({0, heading, 0}));
}

void GamePlayHud::RateUs() {
    playSound(0);
    // The platform layer checks the link and opens it, or records it when headless.
    ++storePageRequests;
    engine::Log::info("Rate us: store page of " + Constant::Package_Name);
    engine::StorePages::openStorePage(Constant::Package_Name);
    show(rateUs, false);
}

void GamePlayHud::RateUsLater() {
    playSound(0);
    show(rateUs, false);
}

void GamePlayHud::CloseObjectiveDialog() {
    // Holds no time-scale request: setting 1 here would resume a pause or a tutorial freeze.
    playSound(0);
    show(Objectivedialog, false);
}

void GamePlayHud::releaseMatchTime() {
    // Leaving the match: its pause and its level-complete hold end here (the scene load
    // that follows drops everything else).
    engine::TimeScaleOwner::release(TimeRanks::Pause);
    engine::TimeScaleOwner::release(TimeRanks::LevelHold);
}

void GamePlayHud::playSound(int n) {
    if (GameObject* s = SoundManager.get())
        if (auto* sm = s->getComponent<::SoundManager>()) sm->PlaySound(n);
}

bool GamePlayHud::hasFacade() const { return ComponentCalls::findInScene(AdsBridge::FacadeType) != nullptr; }

// ---- The win ----

int GamePlayHud::progressCap() {
    // The last level of the mode's list; without the lists nothing can be unlocked.
    const LevelLoader* l = loader();
    const int levels = l ? l->levelCount(mode()) : 0;
    if (levels <= 0 && state.modeType != ModeType::Flag)
        engine::Log::warning("Match: no level list for mode " + std::to_string(mode()) + "; nothing is unlocked");
    return levels - 1;
}

void GamePlayHud::ShowLevelCompleteDialog() {
    if (!state.end(false)) return; // a second call would pay the match again
    setOverlayAlpha(0);
    // The whole outcome is decided and saved now, in one transaction; the panels that
    // follow only show it.
    outcome = MatchPayout::win(state, rewardRows(), progressCap());
    state.totalRockets = outcome.rockets;
    state.totalShields = outcome.shields;
    MatchPayout::commit(outcome);
    DisableRaceUI();
    show(ShieldEffect2D, false);
    endSequence();
}

void GamePlayHud::endSequence() {
    // Scheduled calls, like the failure, so a hidden canvas cannot stall the win.
    const bool cutScene = state.modeType == ModeType::Durby || state.modeType == ModeType::Shooting;
    auto panel = [this] {
        setOverlayAlpha(0);
        invoke("LevelCompletePanel", 8.0f, [this] { showCompletePanel(); });
    };
    if (!cutScene) return panel();
    invoke("FinalCutScene", 3.0f, [this, panel] {
        show(FinalCutSceneObject, true);
        show(Player, false);
        panel();
    });
}

// The clock and the flag count sit where the end panels put their titles; the panels say
// how the match went.
void GamePlayHud::hideReadouts() {
    show(TimeObject, false);
    show(FlagObject, false);
}

void GamePlayHud::showCompletePanel() {
    hideReadouts();
    if (state.SelectedLevel == 1) show(rateUs, true);
    if (hasFacade()) {
        AdsBridge::Moment moment("level complete");
        AdsBridge::call(Op::showAdds);
        AdsBridge::call(Op::ShowBigBanner);
    }
    const int reportLevel = SavedNumbers::add(state.SelectedLevel, 1);
    switch (state.modeType) {
    case ModeType::Durby:
    case ModeType::Shooting: {
        const bool derby = state.modeType == ModeType::Durby;
        AdsBridge::call(Op::LevelWinAnalytics, {derby ? 1 : 2, reportLevel});
        show(derby ? LevelCompleteDerby : LevelCompleteShoot, true);
        rewardAvail = outcome.reward.has_value();
        if (outcome.reward) showReward(*outcome.reward);
        if (derby && outcome.progress == 1)
            ComponentCalls::call(tutorial.get(), Op::Window, {kWindowHomePress});
        break;
    }
    case ModeType::Flag:
        AdsBridge::call(Op::LevelWinAnalytics, {3, 1});
        show(Player, false);
        show(LevelCompleteFlag, true);
        break;
    case ModeType::Vs:
        AdsBridge::call(Op::LevelWinAnalytics, {4, 1});
        show(Player, false);
        show(LevelCompleteVS, true);
        break;
    }
}

// ---- Rewards ----

std::vector<RewardAssignment> GamePlayHud::rewardRows() const {
    // The HUD's own table first, then the rows the level objects carry.
    std::vector<RewardAssignment> rows = rewardAssignments;
    for (const LevelRewards* c : ComponentCalls::findAll<LevelRewards>())
        rows.insert(rows.end(), c->rewardAssignments.begin(), c->rewardAssignments.end());
    return rows;
}

void GamePlayHud::showReward(const MatchOutcome::Reward& r) {
    if (r.row.rewardType == RewardType::Items) {
        const bool shield = r.row.itemsType == ItemsType::Shields;
        const float scale = shield ? 0.7f : 0.9f;
        if (engine::Image* fg = gunRewardForeground.get())
            if (engine::Transform* bar = fg->transform().parent()) bar->gameObject().setActive(false);
        if (engine::Image* img = rewardImageRef.get()) {
            img->sprite = shield ? shieldSprite : rocketSprite;
            img->transform().setLocalScale({scale, scale, scale});
        }
        if (engine::Text* t = rewardValTextRef.get()) t->text = std::to_string(r.row.value);
        show(rewardAssignmentPanel, true);
        playSound(7);
        return;
    }
    show(rewardAssignmentPanel, true);
    playSound(7);
    if (engine::Image* img = rewardImageRef.get()) {
        if (r.gun >= 0 && r.gun < static_cast<int>(totalGunSprites.size()))
            img->sprite = totalGunSprites[static_cast<size_t>(r.gun)];
        img->transform().setLocalScale({1, 1, 1});
    }
    if (engine::Text* t = rewardValTextRef.get()) t->text = std::to_string(r.parts) + "X";
    if (engine::Image* fg = gunRewardForeground.get()) {
        if (engine::Transform* bar = fg->transform().parent()) bar->gameObject().setActive(true);
        fg->fillAmount = static_cast<float>(r.parts) / static_cast<float>(MatchPayout::kGunParts);
    }
}

bool GamePlayHud::RewardAssignmentCheck() {
    auto reward = MatchPayout::chooseReward(rewardRows(), state.SelectedLevel, state.modeType);
    if (!reward) return false;
    // On its own (not as part of a win): the reward is counted on the saved stock.
    MatchOutcome o;
    o.won = true;
    int rockets = Prefs::getInt(PrefStrings::Rockets, 0), shields = Prefs::getInt(PrefStrings::Shields, 0);
    MatchPayout::addRewardWrites(*reward, rockets, shields, o.writes);
    MatchPayout::commit(o);
    // The HUD's own stock is written again by Restart and Home; counting the reward in it
    // keeps the reward from being overwritten.
    if (reward->row.rewardType == RewardType::Items) {
        if (reward->row.itemsType == ItemsType::Shields) state.addShields(reward->row.value);
        else state.addRockets(reward->row.value);
        showStock();
    }
    showReward(*reward);
    return true;
}

void GamePlayHud::ShowLevelWinPanelAfterPartsShow() {
    playSound(6);
    if (state.modeType == ModeType::Shooting) show(LevelCompleteShoot, true);
    else if (state.modeType == ModeType::Durby) show(LevelCompleteDerby, true);
}

void GamePlayHud::RewardPanelYessButton() { show(rewardAssignmentPanel, false); }
