#include "game/match/GamePlayHud.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Color.h"
#include "game/ads/AdsBridge.h"
#include "game/audio/SoundManager.h"
#include "game/state/Constant.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SceneFlow.h"
#include "game/state/Tags.h"
#include "game/utilities/ComponentCalls.h"

using engine::Args;
using engine::GameObject;
using engine::Prefs;
using engine::Time;
using engine::Value;

namespace {

void show(const engine::Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

int argInt(const Args& a, size_t i, int fallback) { return a.size() > i ? a[i].asInt() : fallback; }
float argFloat(const Args& a, size_t i, float fallback) { return a.size() > i ? a[i].asFloat() : fallback; }

int modeSelection() { return Prefs::getInt(PrefStrings::ModeSelection, 0); }

} // namespace

GamePlayHud::GamePlayHud() {
    // Exposed at construction so buttons and other subsystems can reach the HUD as soon as
    // the canvas exists.
    expose("UpdateHeealth", [this](const Args& a) { UpdateHeealth(argFloat(a, 0, 1)); });
    expose("ShowFailedDialog", [this](const Args&) { ShowFailedDialog(); });
    expose("ShowLevelCompleteDialog", [this](const Args&) { ShowLevelCompleteDialog(); });
    expose("MatchTimeOver", [this](const Args&) { MatchTimeOver(); });
    expose("AddShield", [this](const Args& a) { AddShield(argInt(a, 0, 1)); });
    expose("AddRocket", [this](const Args& a) { AddRocket(argInt(a, 0, 1)); });
    expose("HideShield2DEffect", [this](const Args&) { HideShield2DEffect(); });
    expose("ShieldActiveButton", [this](const Args&) { ShieldActiveButton(); });
    expose("FireRocket", [this](const Args&) { FireRocket(); });
    expose("gun_fire", [this](const Args&) { gun_fire(); });
    expose("FlagTextUpdate", [this](const Args& a) { FlagTextUpdate(argInt(a, 0, 0)); });
    expose("ShowStartText", [this](const Args&) { ShowStartText(); });
    expose("OnPausePressed", [this](const Args&) { OnPausePressed(); });
    expose("OnResumePressed", [this](const Args&) { OnResumePressed(); });
    expose("OnRestartPressed", [this](const Args&) { OnRestartPressed(); });
    expose("OnHomePressed", [this](const Args&) { OnHomePressed(); });
    expose("OnNextPressed", [this](const Args&) { OnNextPressed(); });
    expose("DisableRaceUI", [this](const Args&) { DisableRaceUI(); });
    expose("RepawnPlayer", [this](const Args&) { RepawnPlayer(); });
    expose("RateUs", [this](const Args&) { RateUs(); });
    expose("RateUsLater", [this](const Args&) { RateUsLater(); });
    expose("CloseObjectiveDialog", [this](const Args&) { CloseObjectiveDialog(); });
    expose("RewardAssignmentCheck", [this](const Args&) { RewardAssignmentCheck(); });
    expose("ShowLevelWinPanelAfterPartsShow", [this](const Args&) { ShowLevelWinPanelAfterPartsShow(); });
    expose("RewardPanelYessButton", [this](const Args&) { RewardPanelYessButton(); });
    expose("set:VSModeAICarCount", [this](const Args& a) { VSModeAICarCount = argInt(a, 0, VSModeAICarCount); });
    expose("set:VSModeEnemyCarCount",
           [this](const Args& a) { VSModeEnemyCarCount = argInt(a, 0, VSModeEnemyCarCount); });

    exposeField("VSModeAICarCount", [this] { return Value(VSModeAICarCount); });
    exposeField("VSModeEnemyCarCount", [this] { return Value(VSModeEnemyCarCount); });
    exposeField("VSModeAllEnemydead", [this] { return Value(VSModeAllEnemydead); });
    exposeField("SelectedLevel", [this] { return Value(SelectedLevel); });
    exposeField("modeType", [this] { return Value(mode()); });
    exposeField("totalRockets", [this] { return Value(totalRockets); });
    exposeField("totalShields", [this] { return Value(totalShields); });
    exposeField("localMatchTime", [this] { return Value(localMatchTime); });
    exposeField("gameTimeStart", [this] { return Value(gameTimeStart); });
    exposeField("LevelScore", [this] { return Value(LevelScore); });
    exposeField("FlagModeScore", [this] { return Value(FlagModeScore); });
    exposeField("VSModeScore", [this] { return Value(VSModeScore); });
    exposeField("rewardAvail", [this] { return Value(rewardAvail); });
    exposeField("targetFrameRate", [this] { return Value(targetFrameRate); });
}

void GamePlayHud::awake() {
    Time::setTimeScale(1);
    LevelScore = 100;
    targetFrameRate = 600;
    SelectedLevel = Prefs::getInt(PrefStrings::SelectedLevel, 0);
    PlayerCount = Prefs::getInt(PrefStrings::PlayerCount, 0);
    modeType = static_cast<ModeType>(modeSelection());
    if (modeType == ModeType::Vs) {
        VSModeAICarCount = 2;
        VSModeEnemyCarCount = 3;
    }
}

void GamePlayHud::start() {
    adcm = ComponentCalls::findInScene(AdsBridge::FacadeType);
    AdsBridge::call("HideBigBanner");
    fire = ComponentCalls::findInScene("ShootController");
    if (!levelLoader) levelLoader = ComponentCalls::findInScene("LevelLoader");
    if (!tutorial) tutorial = ComponentCalls::findInScene("Tutorial");
    SoundManager = engine::findWithTag(Tags::Sound);
    Player = engine::findWithTag(Tags::Player);

    ShowStartText();

    switch (modeType) {
    case ModeType::Flag:
        FlagModeEnemyTextRefrences = {FlagWinRef1, FlagWinRef2, FlagWinRef3, FlagWinRef4, FlagWinRef5, FlagWinRef6};
        matchTime = Prefs::getInt(PrefStrings::MatchTime, 0);
        gameTimeStart = true;
        show(TimeObject, true);
        show(FlagObject, true);
        localMatchTime = matchTime;
        break;
    case ModeType::Vs:
        matchTime = Prefs::getInt(PrefStrings::MatchTime, 0);
        gameTimeStart = false;
        show(TimeObject, false);
        show(FlagObject, false);
        VSModeAllEnemydead = false;
        localMatchTime = 250;
        break;
    default:
        gameTimeStart = false;
        show(TimeObject, false);
        show(FlagObject, false);
        break;
    }

    totalRockets = Prefs::getInt(PrefStrings::Rockets, 0);
    showCount(rocketCountText.get(), totalRockets);
    if (totalRockets > 0) show(RocketButton, true);
    totalShields = Prefs::getInt(PrefStrings::Shields, 0);
    showCount(shieldCountText.get(), totalShields);
    if (totalShields > 0) show(ShieldButton, true);
}

std::string GamePlayHud::timerText(int secondsLeft) {
    const int m = secondsLeft / 60;
    const int s = secondsLeft % 60;
    return "0" + std::to_string(m) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

void GamePlayHud::update() {
    if (!Player) Player = engine::findWithTag(Tags::Player);

    if (waitTime > 1.0f && gameTimeStart) {
        localMatchTime -= 1;
        minuts = localMatchTime / 60;
        seconds = localMatchTime % 60;
        if (engine::Text* t = TimeText.get()) t->text = timerText(localMatchTime);
        if (localMatchTime <= 0) MatchTimeOver();
        // Keep the surplus so a displayed second lasts one second of game time.
        waitTime -= 1.0f;
    }
    waitTime += Time::deltaTime();

    if (modeType == ModeType::Vs && VSModeEnemyCarCount <= 0 && !VSModeAllEnemydead) {
        VSModeAllEnemydead = true;
        MatchTimeOver();
    }
}

void GamePlayHud::sortFlagResults(std::vector<FlagResultStore>& results) {
    // Bubble sort swapping only on strictly fewer flags, so equal counts keep their order.
    const size_t n = results.size();
    for (size_t pass = 0; pass + 1 < n; ++pass)
        for (size_t i = 0; i + 1 < n - pass; ++i)
            if (results[i].flagCount < results[i + 1].flagCount) std::swap(results[i], results[i + 1]);
}

void GamePlayHud::MatchTimeOver() {
    gameTimeStart = false;
    if (modeType == ModeType::Vs) {
        VSModeScore = localMatchTime + 100 * VSModeAICarCount + 50;
        ShowLevelCompleteDialog();
    } else if (modeType == ModeType::Flag) {
        engine::Component* loader = levelLoader.get();
        const int records = std::max(0, ComponentCalls::readInt(loader, "flagNPCCharacters.count", 0));
        const int rows = static_cast<int>(FlagModeEnemyTextRefrences.size());
        // The table cannot hold more entries than the loader has opponents or the canvas has rows.
        const int count = std::max(1, std::min({PlayerCount, records + 1, std::max(rows, 1)}));
        flagResultStore.assign(count, {});
        GameObject* player = Player.get();
        const int playerFlags =
            player ? ComponentCalls::readInt(ComponentCalls::findOn(*player, "FlagModeScript"), "flagCount") : 0;
        flagResultStore[0] = {playerFlags, "You"};
        for (int i = 1; i < count; ++i) {
            const std::string rec = "flagNPCCharacters[" + std::to_string(i - 1) + "].";
            Value name;
            if (loader) loader->readField(rec + "name", name);
            flagResultStore[i] = {ComponentCalls::readInt(loader, rec + "flagCount"), name.asString()};
        }
        FlagModeScore = playerFlags * 10;
        sortFlagResults(flagResultStore);
        for (auto& row : FlagModeEnemyTextRefrences) show(row.rowObject, false);
        for (int i = 0; i < count && i < rows; ++i) {
            auto& row = FlagModeEnemyTextRefrences[i];
            show(row.rowObject, true);
            if (engine::Text* t = row.FlagCountText.get()) t->text = std::to_string(flagResultStore[i].flagCount);
            if (engine::Text* t = row.EnemyNameText.get()) t->text = flagResultStore[i].playerName;
        }
        ShowLevelCompleteDialog();
    }
}

void GamePlayHud::OnPausePressed() {
    if (hasFacade()) {
        AdsBridge::call("showAdds");
        AdsBridge::call("ShowBigBanner");
    }
    AdsBridge::call("Onpausepressed", {modeSelection(), SelectedLevel + 1});
    show(PauseDialog, true);
    Time::setTimeScale(kPausedTimeScale);
}

void GamePlayHud::OnResumePressed() {
    AdsBridge::call("HideBigBanner");
    playSound(0);
    Time::setTimeScale(1);
    show(PauseDialog, false);
}

void GamePlayHud::setOverlayAlpha(float a) {
    if (engine::Image* img = HelathEffect2D.get()) img->color = engine::Color(1, 1, 1, a);
}

engine::Component* GamePlayHud::powerUps() const {
    GameObject* player = Player.get();
    return player ? ComponentCalls::findOn(*player, "CarController") : nullptr;
}

void GamePlayHud::UpdateHeealth(float h) {
    if (GameObject* bar = HealthBar.get())
        if (auto* img = bar->getComponent<engine::Image>()) img->fillAmount = h;
    const float loss = 1.0f - h;
    setOverlayAlpha(loss >= 0.7f ? 0.7f : loss);
    if (h >= 1.0f) ComponentCalls::call(powerUps(), "ActivateParticles", {"Health", 3});
    show(GetHealthText, h <= 0.5f);
}

void GamePlayHud::showCount(engine::Text* t, int n) {
    if (t) t->text = std::to_string(n);
}

void GamePlayHud::AddShield(int n) {
    totalShields += n;
    ComponentCalls::call(powerUps(), "ActivateParticles", {"Shield", 3});
    showCount(shieldCountText.get(), totalShields);
    show(ShieldButton, true);
}

void GamePlayHud::ShieldActiveButton() {
    show(ShieldEffect2D, true);
    ComponentCalls::call(powerUps(), "ActiveShield");
    show(ShieldButton, false);
    if (auto* source = gameObject().getComponent<engine::AudioSource>()) {
        source->clip = SheildActiveSound;
        source->play();
    }
}

void GamePlayHud::HideShield2DEffect() {
    show(ShieldEffect2D, false);
    totalShields -= 1;
    showCount(shieldCountText.get(), totalShields);
    show(ShieldButton, totalShields > 0);
}

void GamePlayHud::AddRocket(int n) {
    totalRockets += n;
    ComponentCalls::call(powerUps(), "ActivateParticles", {"Rocket", 3});
    showCount(rocketCountText.get(), totalRockets);
    show(RocketButton, true);
}

void GamePlayHud::FireRocket() {
    ComponentCalls::call(powerUps(), "FireRocket");
    totalRockets -= 1;
    showCount(rocketCountText.get(), totalRockets);
    if (totalRockets <= 0) show(RocketButton, false);
}

void GamePlayHud::gun_fire() { ComponentCalls::call(fire.get(), "Shooting_Button_Down"); }

void GamePlayHud::FlagTextUpdate(int flags) {
    if (engine::Text* t = FlagText.get()) t->text = std::to_string(flags);
}

void GamePlayHud::ShowStartText() { show(StartText, true); }

void GamePlayHud::ShowFailedDialog() {
    // Vehicle health and the race finish call again on later hits and crossings; one
    // ending per match keeps the reports and panels single.
    if (matchEnded) return;
    matchEnded = true;
    matchFailed = true;
    DisableRaceUI();
    show(ShieldEffect2D, false);
    // A scheduled call rather than a routine: the canvas may be hidden (a wave change) when
    // the player is destroyed, and a hidden object's routines do not run.
    invoke("ShowFailedPanel", 2.0f, [this] { showFailedPanel(); });
}

void GamePlayHud::showFailedPanel() {
    AdsBridge::call("LevelFailAnalytics", {modeSelection() + 1, 1});
    if (hasFacade()) {
        AdsBridge::call("showAdds");
        AdsBridge::call("ShowBigBanner");
    }
    show(LevelFail, true);
    playSound(2);
}

void GamePlayHud::saveStock() {
    Prefs::setInt(PrefStrings::Rockets, totalRockets);
    Prefs::setInt(PrefStrings::Shields, totalShields);
}

void GamePlayHud::OnRestartPressed() {
    playSound(0);
    AdsBridge::call("HideBigBanner");
    Time::setTimeScale(1);
    saveStock();
    show(PauseDialog, false);
    SceneFlow::OnRestartPressed();
}

void GamePlayHud::OnHomePressed() {
    if (hasFacade()) {
        AdsBridge::call("showAdds");
        AdsBridge::call("HideBigBanner");
    }
    AdsBridge::call("backToHome", {modeSelection(), SelectedLevel + 1});
    if (tutorial && Prefs::getInt(PrefStrings::LevelLockFormMode1) == 1)
        ComponentCalls::call(tutorial.get(), "Window", {kWindowNoScreen});
    playSound(0);
    Time::setTimeScale(1);
    saveStock();
    show(PauseDialog, false);
    SceneFlow::OnHomePressed();
}

void GamePlayHud::OnNextPressed() {
    Constant::Isnext = true;
    if (modeType == ModeType::Durby) {
        int env = Prefs::getInt(PrefStrings::EnvironmentSelection, 0);
        if (env == 1) env = 0;
        Prefs::setInt(PrefStrings::EnvironmentSelection, env == 0 ? 2 : (env == 2 ? 0 : env));
    }
    AdsBridge::call("HideBigBanner");
    int next = SelectedLevel + 1;
    const char* list = modeType == ModeType::Durby      ? "levelsArray.count"
                       : modeType == ModeType::Shooting ? "levelsArray_gun.count"
                       : modeType == ModeType::Vs       ? "Vs_levelsArray.count"
                                                        : nullptr;
    if (list && ComponentCalls::readInt(levelLoader.get(), list, -1) == SelectedLevel + 1) next = SelectedLevel;
    SceneFlow::OnNextPressed(next);
    playSound(0);
}

void GamePlayHud::DisableRaceUI() {
    ComponentCalls::setEnabled(drivingControls.get(), false);
    for (auto& b : raceUiButtons) show(b, false);
}

void GamePlayHud::RepawnPlayer() {
    GameObject* player = Player.get();
    if (!player) return;
    engine::Transform& t = player->transform();
    const engine::Vector3 p = t.position();
    const float heading = t.eulerAngles().y;
    t.setPositionAndRotation({p.x, p.y + 5.0f, p.z}, engine::Quaternion::euler({0, heading, 0}));
}

void GamePlayHud::RateUs() {
    playSound(0);
    // The store page opens through the platform layer, which records the request.
    ++storePageRequests;
    engine::Log::info("Rate us: store page of " + Constant::Package_Name);
    show(rateUs, false);
}

void GamePlayHud::RateUsLater() {
    playSound(0);
    show(rateUs, false);
}

void GamePlayHud::CloseObjectiveDialog() {
    Time::setTimeScale(1);
    playSound(0);
    show(Objectivedialog, false);
}

void GamePlayHud::playSound(int n) {
    if (GameObject* s = SoundManager.get())
        if (auto* sm = s->getComponent<::SoundManager>()) sm->PlaySound(n);
}

bool GamePlayHud::hasFacade() const { return ComponentCalls::findInScene(AdsBridge::FacadeType) != nullptr; }

// ---- The win ----

void GamePlayHud::ShowLevelCompleteDialog() {
    if (matchEnded) return; // a second call would pay the match again
    matchEnded = true;
    setOverlayAlpha(0);
    saveStock();
    DisableRaceUI();
    show(ShieldEffect2D, false);
    endSequence();
}

int GamePlayHud::raisedProgress(int level, int progress, int cap) {
    if (level < progress) return progress;
    return std::min(progress + 1, cap);
}

void GamePlayHud::unlockProgress(const std::string& key, int cap) {
    const int progress = Prefs::getInt(key, 0);
    if (SelectedLevel >= progress) Prefs::setInt(key, raisedProgress(SelectedLevel, progress, cap));
}

void GamePlayHud::endSequence() {
    // Scheduled calls, like the failure, so a hidden canvas cannot stall the win.
    const bool cutScene = modeType == ModeType::Durby || modeType == ModeType::Shooting;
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

void GamePlayHud::showCompletePanel() {
    if (SelectedLevel == 1) show(rateUs, true);
    if (hasFacade()) {
        AdsBridge::call("showAdds");
        AdsBridge::call("ShowBigBanner");
    }
    winPayout();
}

void GamePlayHud::winPayout() {
    auto addCoins = [](int n) { Prefs::setInt(PrefStrings::Coins, Prefs::getInt(PrefStrings::Coins, 0) + n); };
    switch (modeType) {
    case ModeType::Durby:
        unlockProgress(PrefStrings::LevelLockFormMode1, 15);
        AdsBridge::call("LevelWinAnalytics", {1, SelectedLevel + 1});
        addCoins(LevelScore);
        show(LevelCompleteDerby, true);
        rewardAvail = RewardAssignmentCheck();
        if (Prefs::getInt(PrefStrings::LevelLockFormMode1) == 1)
            ComponentCalls::call(tutorial.get(), "Window", {kWindowHomePress});
        break;
    case ModeType::Shooting:
        unlockProgress(PrefStrings::LevelLockFormMode2, 19);
        AdsBridge::call("LevelWinAnalytics", {2, SelectedLevel + 1});
        addCoins(LevelScore);
        show(LevelCompleteShoot, true);
        rewardAvail = RewardAssignmentCheck();
        break;
    case ModeType::Flag:
        AdsBridge::call("LevelWinAnalytics", {3, 1});
        show(Player, false);
        addCoins(FlagModeScore);
        show(LevelCompleteFlag, true);
        break;
    case ModeType::Vs:
        unlockProgress(PrefStrings::LevelLockFormMode3, 9);
        AdsBridge::call("LevelWinAnalytics", {4, 1});
        show(Player, false);
        addCoins(VSModeScore);
        show(LevelCompleteVS, true);
        break;
    }
}

// ---- Rewards ----

std::vector<RewardAssignment> GamePlayHud::rewardRows() const {
    // The HUD's own table first, then the rows the level objects carry ("LevelRewards").
    std::vector<RewardAssignment> rows = rewardAssignments;
    for (engine::Component* c : ComponentCalls::findAllInScene("LevelRewards")) {
        const int n = ComponentCalls::readInt(c, "rewardAssignments.count", 0);
        for (int i = 0; i < n; ++i) {
            const std::string p = "rewardAssignments[" + std::to_string(i) + "].";
            RewardAssignment r;
            r.levelNo = ComponentCalls::readInt(c, p + "levelNo");
            r.modeType = static_cast<ModeType>(ComponentCalls::readInt(c, p + "modeType"));
            r.rewardType = static_cast<RewardType>(ComponentCalls::readInt(c, p + "rewardType"));
            r.itemsType = static_cast<ItemsType>(ComponentCalls::readInt(c, p + "itemsType"));
            r.value = ComponentCalls::readInt(c, p + "value");
            rows.push_back(r);
        }
    }
    return rows;
}

bool GamePlayHud::RewardAssignmentCheck() {
    const int v = Prefs::getInt(PrefStrings::SelectedBus, 0);
    for (const RewardAssignment& row : rewardRows()) {
        if (row.levelNo != SelectedLevel || row.modeType != modeType) continue;
        if (row.rewardType == RewardType::Items) {
            std::string key, sprite;
            float scale = 1;
            if (row.itemsType == ItemsType::Shields) {
                key = PrefStrings::Shields;
                sprite = shieldSprite;
                scale = 0.7f;
            } else if (row.itemsType == ItemsType::Rockets) {
                key = PrefStrings::Rockets;
                sprite = rocketSprite;
                scale = 0.9f;
            } else {
                continue;
            }
            Prefs::setInt(key, Prefs::getInt(key, 0) + row.value);
            // The HUD's own stock is written again by Restart and Home; counting the reward
            // in it keeps the reward from being overwritten.
            if (row.itemsType == ItemsType::Shields) {
                totalShields += row.value;
                showCount(shieldCountText.get(), totalShields);
            } else {
                totalRockets += row.value;
                showCount(rocketCountText.get(), totalRockets);
            }
            if (engine::Image* fg = gunRewardForeground.get())
                if (engine::Transform* bar = fg->transform().parent()) bar->gameObject().setActive(false);
            if (engine::Image* img = rewardImageRef.get()) {
                img->sprite = sprite;
                img->transform().setLocalScale({scale, scale, scale});
            }
            if (engine::Text* t = rewardValTextRef.get()) t->text = std::to_string(row.value);
            show(rewardAssignmentPanel, true);
            playSound(7);
            return true;
        }
        if (row.rewardType == RewardType::Gun) {
            int gun = -1;
            for (int g = 0; g < 3 && gun < 0; ++g)
                if (Prefs::getInt(PrefKey::make(PrefStrings::UnlockGun, g, v)) != 1) gun = g;
            if (gun < 0) continue;
            show(rewardAssignmentPanel, true);
            playSound(7);
            if (engine::Image* img = rewardImageRef.get()) {
                if (gun < static_cast<int>(totalGunSprites.size())) img->sprite = totalGunSprites[gun];
                img->transform().setLocalScale({1, 1, 1});
            }
            const std::string partsKey = PrefKey::make(PrefStrings::UnlockGun, gun, v, PrefStrings::GunValue);
            const int parts = Prefs::getInt(partsKey, 0) + row.value;
            if (engine::Text* t = rewardValTextRef.get()) t->text = std::to_string(parts) + "X";
            Prefs::setInt(partsKey, parts);
            const float filled = static_cast<float>(parts) / 6.0f;
            if (engine::Image* fg = gunRewardForeground.get()) {
                if (engine::Transform* bar = fg->transform().parent()) bar->gameObject().setActive(true);
                fg->fillAmount = filled;
            }
            if (filled >= 1.0f) Prefs::setInt(PrefKey::make(PrefStrings::UnlockGun, gun, v), 1);
            return true;
        }
    }
    return false;
}

void GamePlayHud::ShowLevelWinPanelAfterPartsShow() {
    playSound(6);
    if (modeType == ModeType::Shooting) show(LevelCompleteShoot, true);
    else if (modeType == ModeType::Durby) show(LevelCompleteDerby, true);
}

void GamePlayHud::RewardPanelYessButton() { show(rewardAssignmentPanel, false); }
