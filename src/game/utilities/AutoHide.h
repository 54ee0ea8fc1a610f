#pragma once
#include "engine/core/Engine.h"

// Hides its object a while after it is shown (a banner that plays out and goes).
class AutoHide : public engine::Component {
    DERBY_COMPONENT(AutoHide)
public:
    float seconds = 2.0f;
    void onEnable() override;
};
