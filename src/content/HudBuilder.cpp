#include "content/HudBuilder.h"
#include "content/BannerBuilder.h"
#include "content/FinalCutSceneBuilder.h"
#include "content/WeaponPrefabs.h"

#include "content/CanvasElements.h"

#include "engine/vehicle/TouchDrivingControls.h"
#include "game/utilities/AutoHide.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Color.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/match/CounterScript.h"
#include "game/match/FinalScene.h"
#include "game/match/GamePlayHud.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/Tags.h"

using engine::GameObject;

namespace {

GameObject& element(const std::string& name, GameObject& parent, float x, float y, float w, float h,
                    bool active = true) {
    return CanvasElements::rect(name, parent, x, y, w, h, active);
}

engine::Text& text(const std::string& name, GameObject& parent, float x, float y, const std::string& label,
                   float size = 24) {
    return CanvasElements::text(name, parent, x, y, label, size);
}

engine::Image& image(const std::string& name, GameObject& parent, float x, float y, float w, float h,
                     engine::Color color = engine::Color::white()) {
    return CanvasElements::image(name, parent, x, y, w, h, color);
}

GameObject& panel(const std::string& name, GameObject& parent) {
    GameObject& obj = element(name, parent, 0, 0, 1280, 720, false);
    obj.addComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.6f);
    return obj;
}

// A button whose press calls the HUD's operation by name, as a scene file binds it.
GameObject& button(const std::string& name, GameObject& parent, float x, float y, GamePlayHud& hud,
                   const std::string& operation, bool active = true) {
    GameObject& obj = element(name, parent, x, y, 160, 60, active);
    obj.addComponent<engine::Image>();
    auto& b = obj.addComponent<engine::Button>();
    engine::Ref<GamePlayHud> target(hud);
    b.addListener([target, operation] {
        if (GamePlayHud* h = target.get()) h->callOperation(operation);
    });
    return obj;
}

// The words on a button. Without them the renderer falls back to the object's name, which
// scripts need but players should not read.
engine::Text& label(GameObject& button, const std::string& words, float size = 20) {
    const auto* r = button.getComponent<engine::RectTransform>();
    engine::Text& t = CanvasElements::text("Label", button, 0, 0, words, size, r->sizeDelta.x, r->sizeDelta.y);
    t.color = engine::Color(0.1f, 0.1f, 0.1f, 1); // dark on the light button
    return t;
}

GameObject& button(const std::string& name, const std::string& words, GameObject& parent, float x, float y,
                   GamePlayHud& hud, const std::string& operation, bool active = true) {
    GameObject& obj = button(name, parent, x, y, hud, operation, active);
    label(obj, words);
    return obj;
}

void leaveButtons(GameObject& parent, GamePlayHud& hud, bool withNext) {
    button("RestartButton", "Restart", parent, -200, -200, hud, Operations::OnRestartPressed);
    button("HomeButton", "Menu", parent, 0, -200, hud, Operations::OnHomePressed);
    if (withNext) button("NextButton", "Next", parent, 200, -200, hud, Operations::OnNextPressed);
}

GameObject& completePanel(const std::string& name, GameObject& canvas, GamePlayHud& hud) {
    GameObject& p = panel(name, canvas);
    text("Title", p, 0, 250, "LEVEL COMPLETE", 48);
    auto& coins = text("CoinText", p, 0, 100, "0", 40);
    auto& counter = p.addComponent<CounterScript>();
    counter.gamePlay = &hud;
    counter.CoinText = &coins;
    leaveButtons(p, hud, true);
    return p;
}

LevelCompleteRefrences resultRow(int i, GameObject& parent) {
    GameObject& row = element("Row" + std::to_string(i + 1), parent, 0, 180 - 50.0f * i, 600, 44, false);
    LevelCompleteRefrences r;
    r.rowObject = &row;
    r.EnemyNameText = &text("NameText", row, -150, 0, "");
    r.FlagCountText = &text("FlagCountText", row, 150, 0, "0");
    return r;
}

} // namespace

GameObject& HudBuilder::build() {
    GameObject& canvas = GameObject::create("Canvas");
    canvas.setTag(Tags::Menu);
    // The whole window, so the side controls can keep to its edges at any width.
    auto& area = canvas.addComponent<engine::RectTransform>();
    area.anchorMin = {0, 0};
    area.anchorMax = {1, 1};
    area.sizeDelta = {0, 0};
    canvas.addComponent<engine::AudioSource>();
    GamePlayHud& hud = canvas.addComponent<GamePlayHud>();
    hud.SheildActiveSound = WeaponPrefabs::shieldUpSound();

    // Always on screen
    engine::Image& health = image("HealthBar", canvas, -440, 320, 360, 24, engine::Color::green());
    CanvasElements::pinToSide(health.gameObject());
    hud.HealthBar = &health.gameObject();
    engine::Image& overlay = image("DamageOverlay", canvas, 0, 0, 1280, 720, engine::Color(1, 1, 1, 0));
    hud.HelathEffect2D = &overlay;
    GameObject& shieldOverlay = element("ShieldOverlay", canvas, 0, 0, 1280, 720, false);
    shieldOverlay.addComponent<engine::Image>().color = engine::Color(0.3f, 0.6f, 1, 0.3f);
    hud.ShieldEffect2D = &shieldOverlay;
    hud.GetHealthText = &text("LowHealthText", canvas, 0, 250, "Collect health!").gameObject();
    hud.GetHealthText->setActive(false);
    hud.StartText = &BannerBuilder::build(canvas);
    hud.AirStrikeText = &text("AirStrikeText", canvas, 0, 200, "AIR STRIKE!");
    hud.AirStrikeText->gameObject().setActive(false);

    GameObject& timeObj = element("TimeObject", canvas, 0, 320, 200, 50, false);
    hud.TimeObject = &timeObj;
    hud.TimeText = &text("TimeText", timeObj, 0, 0, "00:00", 36);
    GameObject& flagObj = CanvasElements::pinToSide(element("FlagObject", canvas, 400, 320, 200, 50, false));
    hud.FlagObject = &flagObj;
    hud.FlagText = &text("FlagText", flagObj, 0, 0, "0", 36);

    // Driving and weapon controls (hidden when the match ends)
    GameObject& rocket = CanvasElements::pinToSide(button("RocketButton", canvas, 520, -120, hud, Operations::FireRocket, false));
    hud.RocketButton = &rocket;
    hud.rocketCountText = &text("RocketCountText", rocket, 0, -40, "0");
    label(rocket, "Rocket", 24);
    GameObject& shield = CanvasElements::pinToSide(button("ShieldButton", canvas, 520, 0, hud, Operations::ShieldActiveButton, false));
    hud.ShieldButton = &shield;
    hud.shieldCountText = &text("ShieldCountText", shield, 0, -40, "0");
    label(shield, "Shield", 24);
    GameObject& fireButton = CanvasElements::pinToSide(button("FireButton", "Fire", canvas, 520, -240, hud, Operations::gun_fire));
    // On-screen driving controls for touch: they act while held, so no press operation.
    // The keyboard and the pad do all they do, so a desktop without touch never sees them
    // (unless the settings ask); the action buttons above stay for mouse players.
    auto& touch = canvas.addComponent<engine::TouchDrivingControls>();
    touch.show = Constant::touchControls;
    auto pedal = [&](const char* name, const char* words, float x, float y) {
        GameObject& obj = CanvasElements::pinToSide(element(name, canvas, x, y, 120, 90, touch.wanted()));
        obj.addComponent<engine::Image>().color = engine::Color(1, 1, 1, 0.35f);
        label(obj, words);
        return engine::Ref<engine::Button>(obj.addComponent<engine::Button>());
    };
    touch.leftButton = pedal("SteerLeftButton", "Left", -560, -280);
    touch.rightButton = pedal("SteerRightButton", "Right", -420, -280);
    touch.brakeButton = pedal("BrakePedalButton", "Brake", 240, -280);
    touch.gasButton = pedal("GasPedalButton", "Accelerate", 380, -280);
    touch.boostButton = pedal("BoostButton", "Boost", 380, -170);
    hud.drivingControls = &touch;
    GameObject& pauseButton = CanvasElements::pinToSide(button("PauseButton", "Pause", canvas, 520, 310, hud, Operations::OnPausePressed));
    GameObject& respawn = CanvasElements::pinToSide(button("RespawnButton", "Respawn", canvas, 520, 230, hud, Operations::RepawnPlayer));
    hud.raceUiButtons = {&rocket, &shield, &fireButton, &pauseButton, &respawn};
    // The pedals go with the other driving controls when the match ends.
    for (const auto& b : {touch.leftButton, touch.rightButton, touch.brakeButton, touch.gasButton, touch.boostButton})
        hud.raceUiButtons.push_back(&b->gameObject());

    // Panels
    GameObject& pause = panel("PausePanel", canvas);
    text("Title", pause, 0, 250, "PAUSED", 48);
    button("ResumeButton", "Resume", pause, 0, 0, hud, Operations::OnResumePressed)
        .getComponent<engine::Button>()->cancel = true;
    leaveButtons(pause, hud, false);
    hud.PauseDialog = &pause;

    GameObject& fail = panel("FailPanel", canvas);
    text("Title", fail, 0, 250, "LEVEL FAILED", 48);
    leaveButtons(fail, hud, false);
    hud.LevelFail = &fail;

    GameObject& objective = panel("ObjectivePanel", canvas);
    text("Title", objective, 0, 250, "OBJECTIVE", 48);
    button("CloseButton", "Close", objective, 0, -200, hud, Operations::CloseObjectiveDialog)
        .getComponent<engine::Button>()->cancel = true;
    hud.Objectivedialog = &objective;

    hud.LevelCompleteDerby = &completePanel("CompleteDerbyPanel", canvas, hud);
    hud.LevelCompleteShoot = &completePanel("CompleteShootPanel", canvas, hud);
    GameObject& flagPanel = completePanel("CompleteFlagPanel", canvas, hud);
    hud.LevelCompleteFlag = &flagPanel;
    GameObject& results = element("Results", flagPanel, 0, 0, 600, 320);
    hud.FlagWinRef1 = resultRow(0, results);
    hud.FlagWinRef2 = resultRow(1, results);
    hud.FlagWinRef3 = resultRow(2, results);
    hud.FlagWinRef4 = resultRow(3, results);
    hud.FlagWinRef5 = resultRow(4, results);
    hud.FlagWinRef6 = resultRow(5, results);
    hud.LevelCompleteVS = &completePanel("CompleteVSPanel", canvas, hud);

    GameObject& reward = panel("RewardPanel", canvas);
    hud.rewardAssignmentPanel = &reward;
    hud.rewardImageRef = &image("RewardImage", reward, 0, 80, 200, 200);
    hud.rewardValTextRef = &text("RewardValueText", reward, 0, -60, "0", 40);
    GameObject& bar = element("GunPartsBar", reward, 0, -120, 400, 30);
    bar.addComponent<engine::Image>().color = engine::Color(0.2f, 0.2f, 0.2f, 1);
    engine::Image& fill = image("Fill", bar, 0, 0, 400, 30, engine::Color::green());
    fill.fillAmount = 0;
    hud.gunRewardForeground = &fill;
    button("OkButton", "OK", reward, -120, -220, hud, Operations::RewardPanelYessButton);
    button("ContinueButton", "Continue", reward, 120, -220, hud, Operations::ShowLevelWinPanelAfterPartsShow);
    hud.totalGunSprites = {"gun0", "gun1", "gun2"};

    GameObject& rate = panel("RateUsPanel", canvas);
    text("Title", rate, 0, 250, "Enjoying the game?", 40);
    button("RateButton", "Rate", rate, -120, -200, hud, Operations::RateUs);
    button("LaterButton", "Later", rate, 120, -200, hud, Operations::RateUsLater)
        .getComponent<engine::Button>()->cancel = true;
    hud.rateUs = &rate;

    // Keyboard and pad on the panels only: while none is up the arrows drive.
    auto& nav = canvas.addComponent<engine::FocusNavigator>();
    for (GameObject* p : {&pause, &fail, &objective, &reward, &rate, hud.LevelCompleteDerby.get(),
                          hud.LevelCompleteShoot.get(), hud.LevelCompleteFlag.get(), hud.LevelCompleteVS.get()})
        nav.scopes.push_back(p);

    GameObject& finalScene = element("FinalCutScene", canvas, 0, 0, 1280, 720, false);
    FinalCutSceneBuilder::build(finalScene, finalScene.addComponent<FinalScene>());
    hud.FinalCutSceneObject = &finalScene;

    return canvas;
}
