#include "content/HudBuilder.h"
#include "content/BannerBuilder.h"
#include "content/FinalCutSceneBuilder.h"
#include "content/WeaponPrefabs.h"

#include "content/CanvasElements.h"
#include "content/HudPictures.h"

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
#include "game/match/HudIcon.h"
#include "game/match/SpeedReadout.h"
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
                   float size = 24, float w = 300, float h = 40) {
    return CanvasElements::text(name, parent, x, y, label, size, w, h);
}

engine::Image& image(const std::string& name, GameObject& parent, float x, float y, float w, float h,
                     engine::Color color = engine::Color::white()) {
    return CanvasElements::image(name, parent, x, y, w, h, color);
}

// Dark glass behind the HUD's readouts, and behind its buttons.
const engine::Color kPanel(0.04f, 0.05f, 0.07f, 0.62f);
const engine::Color kButtonGlass(0.08f, 0.09f, 0.12f, 0.72f);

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

// The HUD's own buttons: dark glass over the picture, an icon on the left, light words.
GameObject& hudButton(const std::string& name, GameObject& parent, float x, float y, float w, float h, GamePlayHud& hud,
                      const std::string& operation, bool active = true) {
    GameObject& obj = button(name, parent, x, y, hud, operation, active);
    obj.getComponent<engine::RectTransform>()->sizeDelta = {w, h};
    obj.getComponent<engine::Image>()->color = kButtonGlass;
    return obj;
}

engine::Text& hudLabel(GameObject& button, const std::string& words, float size, float y) {
    const auto* r = button.getComponent<engine::RectTransform>();
    const float w = r->sizeDelta.x * 0.58f; // the right part; the icon has the left
    engine::Text& t = CanvasElements::text("Label", button, r->sizeDelta.x * 0.5f - w * 0.5f - 6, y, words, size, w, size + 8);
    t.color = engine::Color(0.96f, 0.96f, 0.96f, 1);
    return t;
}

// The stock left, under a weapon's name.
engine::Text& count(const std::string& name, GameObject& button) {
    const auto* r = button.getComponent<engine::RectTransform>();
    const float w = r->sizeDelta.x * 0.58f;
    engine::Text& t = CanvasElements::text(name, button, r->sizeDelta.x * 0.5f - w * 0.5f - 6, -18, "0", 22, w, 28);
    t.color = engine::Color(1, 0.85f, 0.25f, 1);
    return t;
}

GameObject& icon(const std::string& name, GameObject& parent, float x, float y, float side, HudIcon::Kind kind,
                 engine::Color color) {
    GameObject& obj = element(name, parent, x, y, side, side);
    auto& i = obj.addComponent<HudIcon>();
    i.kind = kind;
    i.color = color;
    return obj;
}

// A panel's heading, across the panel.
engine::Text& title(GameObject& panel, const std::string& words, float size = 48) {
    return CanvasElements::text("Title", panel, 0, 250, words, size, 1000, size + 16);
}

// The pay-out: the counted number after what it is ("Coins earned: 100"), at height y.
GameObject& completePanel(const std::string& name, GameObject& canvas, GamePlayHud& hud, float coinsY = 100) {
    GameObject& p = panel(name, canvas);
    title(p, "LEVEL COMPLETE");
    engine::Text& caption = CanvasElements::text("CoinCaption", p, -190, coinsY, "Coins earned:", 36, 300, 52);
    caption.align = engine::Text::Align::Right;
    auto& coins = CanvasElements::text("CoinText", p, 110, coinsY, "0", 44, 200, 52);
    coins.align = engine::Text::Align::Left;
    coins.color = engine::Color(1, 0.84f, 0.25f);
    icon("CoinIcon", p, -14, coinsY, 40, HudIcon::Kind::Coin, engine::Color(1, 0.78f, 0.15f));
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

    // Always on screen. The HUD keeps to the window's corners and edges (pinned to the nearer
    // side), so any shape from 5:4 to 21:9 shows all of it without overlaps.
    HudPictures::registerAll();
    // Damage reddens the window's edges (the picture is clear in the middle); a hit flashes them.
    // Drawn first, under every readout and button, so they stay readable at any damage.
    engine::Image& overlay = image("DamageOverlay", canvas, 0, 0, 1280, 720, engine::Color(1, 1, 1, 0));
    overlay.sprite = HudPictures::kDamageVignette;
    hud.HelathEffect2D = &overlay;
    engine::Image& flash = image("HitFlash", canvas, 0, 0, 1280, 720, engine::Color(1, 1, 1, 0));
    flash.sprite = HudPictures::kDamageVignette;
    flash.gameObject().setActive(false);
    hud.hitFlash = &flash;
    GameObject& shieldOverlay = element("ShieldOverlay", canvas, 0, 0, 1280, 720, false);
    shieldOverlay.addComponent<engine::Image>().color = engine::Color(0.3f, 0.6f, 1, 0.3f);
    hud.ShieldEffect2D = &shieldOverlay;
    // Top left: the health bar in its frame, with the vehicle's name.
    GameObject& frame = CanvasElements::pinToSide(element("HealthFrame", canvas, -456, 327, 344, 54));
    frame.addComponent<engine::Image>().color = kPanel;
    icon("HealthIcon", frame, -158, 14, 20, HudIcon::Kind::Health, engine::Color(0.95f, 0.2f, 0.15f));
    engine::Text& name = text("VehicleName", frame, 8, 14, "", 18, 300, 22);
    name.align = engine::Text::Align::Left;
    hud.vehicleNameText = &name;
    CanvasElements::pinToSide(image("HealthBarBack", canvas, -456, 318, 320, 18, engine::Color(0.25f, 0.04f, 0.04f, 0.9f)).gameObject());
    engine::Image& health = image("HealthBar", canvas, -456, 318, 320, 18, GamePlayHud::healthColor(1));
    CanvasElements::pinToSide(health.gameObject());
    hud.HealthBar = &health.gameObject();
    engine::Text& lowHealth = text("LowHealthText", canvas, 0, 200, "Collect health!", 28);
    lowHealth.color = engine::Color(1, 0.82f, 0.2f);
    hud.GetHealthText = &lowHealth.gameObject();
    hud.GetHealthText->setActive(false);
    hud.StartText = &BannerBuilder::build(canvas);
    hud.AirStrikeText = &text("AirStrikeText", canvas, 0, 150, "AIR STRIKE!", 30);
    hud.AirStrikeText->gameObject().setActive(false);

    // Top middle: the Flag match's clock and the player's flags.
    GameObject& timeObj = element("TimeObject", canvas, 0, 322, 180, 52, false);
    timeObj.addComponent<engine::Image>().color = kPanel;
    hud.TimeObject = &timeObj;
    hud.TimeText = &text("TimeText", timeObj, 0, 0, "00:00", 36, 170, 48);
    GameObject& flagObj = element("FlagObject", canvas, 0, 266, 150, 44, false);
    flagObj.addComponent<engine::Image>().color = kPanel;
    hud.FlagObject = &flagObj;
    icon("FlagIcon", flagObj, -44, 0, 30, HudIcon::Kind::Flag, engine::Color(1, 0.8f, 0.1f));
    hud.FlagText = &text("FlagText", flagObj, 20, 0, "0", 30, 90, 40);

    // Left, under the radar: the speed.
    GameObject& speedo = CanvasElements::pinToSide(element("Speedometer", canvas, -524, 46, 200, 72));
    speedo.addComponent<engine::Image>().color = kPanel;
    auto& speed = speedo.addComponent<SpeedReadout>();
    speed.hud = &hud;
    engine::Text& speedText = text("SpeedText", speedo, -30, 6, "0", 42, 120, 50);
    speedText.align = engine::Text::Align::Right;
    speed.SpeedText = &speedText;
    text("SpeedUnit", speedo, 70, 0, "km/h", 20, 70, 30).align = engine::Text::Align::Left;
    image("SpeedBarBack", speedo, 0, -26, 176, 6, engine::Color(0.2f, 0.2f, 0.22f, 0.9f));
    engine::Image& speedBar = image("SpeedBar", speedo, 0, -26, 176, 6, engine::Color(0.3f, 0.8f, 1));
    speedBar.fillAmount = 0;
    speed.SpeedBar = &speedBar;

    // Right: weapons at the bottom, pause and respawn at the top (hidden when the match ends).
    GameObject& rocket = CanvasElements::pinToSide(hudButton("RocketButton", canvas, 541, -140, 150, 84, hud, Operations::FireRocket, false));
    hud.RocketButton = &rocket;
    icon("Icon", rocket, -40, 0, 50, HudIcon::Kind::Rocket, engine::Color(0.95f, 0.25f, 0.15f));
    hudLabel(rocket, "Rocket", 24, 10);
    hud.rocketCountText = &count("RocketCountText", rocket);
    GameObject& shield = CanvasElements::pinToSide(hudButton("ShieldButton", canvas, 541, -40, 150, 84, hud, Operations::ShieldActiveButton, false));
    hud.ShieldButton = &shield;
    icon("Icon", shield, -40, 0, 50, HudIcon::Kind::Shield, engine::Color(0.2f, 0.55f, 1));
    hudLabel(shield, "Shield", 24, 10);
    hud.shieldCountText = &count("ShieldCountText", shield);
    GameObject& fireButton = CanvasElements::pinToSide(hudButton("FireButton", canvas, 541, -250, 150, 96, hud, Operations::gun_fire));
    icon("Icon", fireButton, -40, 0, 56, HudIcon::Kind::Gun, engine::Color(1, 0.8f, 0.2f));
    hudLabel(fireButton, "Fire", 28, 0);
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
    GameObject& pauseButton = CanvasElements::pinToSide(hudButton("PauseButton", canvas, 541, 322, 150, 52, hud, Operations::OnPausePressed));
    icon("Icon", pauseButton, -48, 0, 28, HudIcon::Kind::Pause, engine::Color::white());
    hudLabel(pauseButton, "Pause", 22, 0);
    GameObject& respawn = CanvasElements::pinToSide(hudButton("RespawnButton", canvas, 541, 262, 150, 52, hud, Operations::RepawnPlayer));
    icon("Icon", respawn, -48, 0, 28, HudIcon::Kind::Respawn, engine::Color::white());
    hudLabel(respawn, "Respawn", 22, 0);
    hud.raceUiButtons = {&rocket, &shield, &fireButton, &pauseButton, &respawn};
    // The pedals go with the other driving controls when the match ends.
    for (const auto& b : {touch.leftButton, touch.rightButton, touch.brakeButton, touch.gasButton, touch.boostButton})
        hud.raceUiButtons.push_back(&b->gameObject());
    // The speed goes with them too: a wreck's reading means nothing.
    hud.raceUiButtons.push_back(&speedo);

    // Panels
    GameObject& pause = panel("PausePanel", canvas);
    title(pause, "PAUSED");
    button("ResumeButton", "Resume", pause, 0, 0, hud, Operations::OnResumePressed)
        .getComponent<engine::Button>()->cancel = true;
    leaveButtons(pause, hud, false);
    hud.PauseDialog = &pause;

    GameObject& fail = panel("FailPanel", canvas);
    title(fail, "LEVEL FAILED").color = engine::Color(1, 0.35f, 0.25f);
    leaveButtons(fail, hud, false);
    hud.LevelFail = &fail;

    GameObject& objective = panel("ObjectivePanel", canvas);
    title(objective, "OBJECTIVE");
    button("CloseButton", "Close", objective, 0, -200, hud, Operations::CloseObjectiveDialog)
        .getComponent<engine::Button>()->cancel = true;
    hud.Objectivedialog = &objective;

    hud.LevelCompleteDerby = &completePanel("CompleteDerbyPanel", canvas, hud);
    hud.LevelCompleteShoot = &completePanel("CompleteShootPanel", canvas, hud);
    // Flag's pay-out goes under the ranking.
    GameObject& flagPanel = completePanel("CompleteFlagPanel", canvas, hud, -128);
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
    title(reward, "BONUS REWARD", 44);
    // The reward's picture is drawn in code from the sprite it is given.
    engine::Image& rewardImage = image("RewardImage", reward, 0, 80, 200, 200, engine::Color::clear());
    hud.rewardImageRef = &rewardImage;
    auto& rewardIcon = rewardImage.gameObject().addComponent<HudIcon>();
    rewardIcon.showsSpriteOf = &rewardImage;
    rewardIcon.rocketSprite = hud.rocketSprite;
    rewardIcon.shieldSprite = hud.shieldSprite;
    rewardIcon.color = engine::Color(1, 0.8f, 0.2f);
    hud.rewardValTextRef = &text("RewardValueText", reward, 0, -50, "0", 40);
    GameObject& bar = element("GunPartsBar", reward, 0, -120, 400, 30);
    bar.addComponent<engine::Image>().color = engine::Color(0.2f, 0.2f, 0.2f, 1);
    text("Caption", bar, 0, 32, "Gun parts", 22);
    engine::Image& fill = image("Fill", bar, 0, 0, 400, 30, engine::Color::green());
    fill.fillAmount = 0;
    hud.gunRewardForeground = &fill;
    button("OkButton", "OK", reward, -120, -220, hud, Operations::RewardPanelYessButton);
    button("ContinueButton", "Continue", reward, 120, -220, hud, Operations::ShowLevelWinPanelAfterPartsShow);
    hud.totalGunSprites = {"gun0", "gun1", "gun2"};

    GameObject& rate = panel("RateUsPanel", canvas);
    title(rate, "Enjoying the game?", 40);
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
