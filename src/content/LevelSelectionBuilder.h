#pragma once
#include "content/MenuScene.h"

// The level selection screen: the three level grids in pages, their locks and Play.
struct LevelSelectionBuilder {
    // Returns the screen's panel, under the canvas and inactive.
    static engine::GameObject* build(MenuScene& scene);
};
