#pragma once
#include "content/MenuScene.h"

// The settings screen: window, quality, volumes and the key bindings.
struct SettingsPanelBuilder {
    // Returns the screen's panel, under the canvas and inactive.
    static engine::GameObject* build(MenuScene& scene);
};
