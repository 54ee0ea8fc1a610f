#pragma once
#include "engine/core/Engine.h"

// The start-up object: derives the level state, survives scene loads and opens the menu.
class GameState : public engine::Component {
    DERBY_COMPONENT(GameState)
public:
    bool Cleardata = false; // scene value; nothing reads it

    void awake() override;
    void start() override;

private:
    engine::Routine loadMenu();
};
