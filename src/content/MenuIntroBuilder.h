#pragma once
#include "content/MenuScene.h"

// The menu's 3D intro: the showcase vehicles, the menu camera that follows them, and the
// showroom decorations around them.
struct MenuIntroBuilder {
    struct Parts {
        engine::GameObject* camera = nullptr; // the menu camera; null when there is no intro
    };
    static Parts build(MenuScene& scene);
};
