/*
 * Ties a level button to the saved progress: start() sets whether it can be pressed, and a press
 * saves its level, shows the loading screen and, after a delayed call, has the menu load the
 * match.
 */
#include "game/menu/LevelButtonController.h"

#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "game/menu/LevelProgress.h"
#include "game/menu/MainMenuScript.h"
#include "game/state/Tags.h"

void LevelButtonController::awake() {
    expose("OnPlayPressed", [this](const engine::Args&) { OnPlayPressed(); });
}

void LevelButtonController::start() { refreshLevel(); }

void LevelButtonController::refreshLevel() {
    if (!IsSmallLevel) return;
    // The test is inclusive: with 4 levels won, the button of level 4 is open and that of level 5
    // is not.
    if (auto* button = getComponent<engine::Button>()) button->interactable = LevelProgress::UnlockMode1Levels() >= level;
}

void LevelButtonController::OnPlayPressed() {
    // One entry per press run: a second press inside the 10 s would load the match twice.
    if (isInvoking("waitforBigBanner")) return;
    if (engine::GameObject* sound = engine::findWithTag(Tags::Sound)) sound->sendMessage("PlaySound", 0);
    engine::Prefs::setInt("selected_level", level);
    if (engine::GameObject* loading = loadingScreen.get()) loading->setActive(true);
    invoke("waitforBigBanner", kDelaySeconds, [this] { waitforBigBanner(); });
}

void LevelButtonController::waitforBigBanner() {
    if (MainMenuScript* m = menu.get()) m->loadGameplayScene();
}
