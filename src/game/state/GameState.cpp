/*
 * Copies the saved level into Constant in awake, replacing 0 with 1, then in start keeps its
 * object alive and opens the home scene after 0.1 seconds.
 */
#include "game/state/GameState.h"

#include "engine/store/Prefs.h"
#include "game/state/Constant.h"

using engine::Prefs;

void GameState::awake() {
    Constant::currentLevel = Prefs::getInt(Constant::level);
    if (Constant::currentLevel == 0) {
        Prefs::setInt(Constant::level, 1);
        Constant::currentLevel = Prefs::getInt(Constant::level);
    }
    // Keeps the last decimal digit: 13 gives 3, 10 gives 0.
    Constant::NumberOfLeveUnlock = Prefs::getInt(Constant::level) % 10;
}

void GameState::start() {
    startRoutine(loadMenu());
    engine::keepAcrossScenes(gameObject());
}

engine::Routine GameState::loadMenu() {
    co_await engine::waitSeconds(0.1f);
    engine::SceneManager::load(Constant::HomeScreen);
}
