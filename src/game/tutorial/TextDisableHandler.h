#pragma once
#include "engine/core/Engine.h"

// For short-lived texts: each time its object is shown it hides it again 2.5 seconds of game
// time later (a frozen match holds the text up).
class TextDisableHandler : public engine::Component {
    DERBY_COMPONENT(TextDisableHandler)
public:
    static constexpr float kSeconds = 2.5f;

    TextDisableHandler();
    void onEnable() override;
    void Disablenow();
};
