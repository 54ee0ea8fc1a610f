/*
 * Moves the game between scenes by setting the shared state in Constant first and then asking for
 * the load. The timed entries from the menu both end in loadGameplayScene, while the three leave
 * operations load a scene themselves. Restart alone goes through the transit scene, which opens
 * whatever CurrentScene names.
 */
#include "game/state/SceneFlow.h"

#include "engine/store/Prefs.h"
#include "game/ads/AdsBridge.h"
#include "game/state/BackStack.h"
#include "game/state/Constant.h"
#include "game/state/Operations.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

using engine::Prefs;

void SceneFlow::loadGameplayScene() {
    BackStack::Clear();
    AdsBridge::Moment moment("gameplay loads");
    AdsBridge::call(Operations::ShowBigBanner);
    Constant::Isnext = false;
    Constant::LevelBaseCoins = 0;
    Constant::CurrentScene = Constant::GameplayScreen;
    engine::SceneManager::load(Constant::GameplayScreen);
}

engine::Routine SceneFlow::WaitForGamePlay() {
    int mode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    if (mode == 2) {
        // Mode 2 reports a fixed level 1; its 3 follows the same mode + 1 rule as the other
        // branch.
        AdsBridge::call(Operations::LevelStart, {3, 1});
    } else {
        // Reported as saved; a damaged level must not overflow the report.
        AdsBridge::call(Operations::LevelStart,
                        {SavedNumbers::add(mode, 1), SavedNumbers::add(Prefs::getInt(PrefStrings::SelectedLevel), 1)});
    }
    {
        // The inner block ends this moment before the five-second wait begins.
        AdsBridge::Moment moment("level starts");
        AdsBridge::call(Operations::ShowBigBanner);
    }
    co_await engine::waitSeconds(5.0f);
    loadGameplayScene();
}

void SceneFlow::enterFromLevelButton(engine::Component& host, int levelNumber) {
    // This key is separate from PrefStrings::SelectedLevel; OnRestartPressed reads it back into
    // Selected_Level.
    Prefs::setInt("selected_level", levelNumber);
    host.invoke("loadGameplayScene", 10.0f, [] { loadGameplayScene(); });
}

void SceneFlow::OnRestartPressed() {
    Constant::Selected_Level = Prefs::getInt("selected_level");
    Constant::CurrentScene = Constant::GameplayScreen;
    engine::SceneManager::load(Constant::LoadingScreen);
}

void SceneFlow::OnHomePressed() {
    Constant::CurrentScene = Constant::HomeScreen;
    engine::SceneManager::load(Constant::HomeScreen);
}

void SceneFlow::OnNextPressed(int nextLevelIndex) {
    // Set here and loaded directly, because loadGameplayScene would clear the flag again.
    Constant::Isnext = true;
    Prefs::setInt(PrefStrings::SelectedLevel, nextLevelIndex);
    Constant::CurrentScene = Constant::GameplayScreen;
    engine::SceneManager::load(Constant::GameplayScreen);
}
