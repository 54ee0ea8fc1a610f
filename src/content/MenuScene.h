#pragma once

class CarMovingScript;
class MainMenuScript;
class Tutorial;
namespace engine {
class GameObject;
}

// What the builders of the menu scene hand each other while "MainMenu" is built: the menu
// builder makes the canvas, the controller and the tutorial first, then asks the intro,
// level selection, garage and settings builders for their parts.
struct MenuScene {
    engine::GameObject* canvas = nullptr; // full-screen, tagged "Menu"
    MainMenuScript* menu = nullptr;
    Tutorial* tutorial = nullptr;
};
