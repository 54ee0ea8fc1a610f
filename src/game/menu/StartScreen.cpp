/*
 * Sends PlaySound to the tagged sound object, shows the loading panel and starts the scene-flow
 * routine; a missing sound object or panel is skipped without holding up the match.
 */
#include "game/menu/StartScreen.h"

#include "game/state/SceneFlow.h"
#include "game/state/Tags.h"

void StartScreen::awake() {
    expose("Play", [this](const engine::Args&) { Play(); });
}

void StartScreen::Play() {
    if (engine::GameObject* sound = engine::findWithTag(Tags::Sound)) sound->sendMessage("PlaySound", 0);
    if (engine::GameObject* panel = loadingPanel.get()) panel->setActive(true);
    startRoutine(SceneFlow::WaitForGamePlay());
}
