#pragma once

// Builds the "MainMenu" scene: the intro, the title screen and every menu panel.
struct MenuSceneBuilder {
    static void build();
};
