#pragma once
#include "content/MenuScene.h"

// The garage: the 3D showroom with its vehicles and VS teams, its orbit camera, the garage
// panel with its coins, prices and skins, and the gun shop.
struct GarageBuilder {
    struct Parts {
        engine::GameObject* panel = nullptr; // the garage screen, under the canvas and inactive
        CarMovingScript* garage = nullptr;
    };
    static Parts build(MenuScene& scene);
};
