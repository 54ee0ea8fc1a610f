#pragma once
#include "engine/core/Engine.h"

// The moves between the menu, the transit scene and the gameplay scene. The menu calls
// WaitForGamePlay / loadGameplayScene; the match HUD calls the three leave operations
// after its own steps.
struct SceneFlow {
    static void loadGameplayScene();
    // Reports the level start, asks for the large banner, waits 5 s, then loadGameplayScene.
    // Start it on any component of the menu: host.startRoutine(SceneFlow::WaitForGamePlay()).
    static engine::Routine WaitForGamePlay();
    // The older level buttons: remember the level and enter the match 10 s later.
    static void enterFromLevelButton(engine::Component& host, int levelNumber);

    static void OnRestartPressed();
    static void OnHomePressed();
    // nextLevelIndex is written to "SelectedLevel".
    static void OnNextPressed(int nextLevelIndex);
};
