#pragma once
#include "engine/core/Engine.h"

// A small start screen until the full main menu arrives: its Play enters a match of the
// mode, level and vehicle the saved keys name, through the real lead-in.
class StartScreen : public engine::Component {
    DERBY_COMPONENT(StartScreen)
public:
    engine::Ref<engine::GameObject> loadingPanel;

    void awake() override;
    void Play();
};
