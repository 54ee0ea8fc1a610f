#pragma once
#include "engine/core/Engine.h"

class Tutorial;

// On a tutorial window: takes the pointer clicks that land on the window and does nothing
// with them, so a click on the hint presses nothing behind it.
class ClickPointer : public engine::Component {
    DERBY_COMPONENT(ClickPointer)
public:
    engine::Ref<Tutorial> tutorial;

    ClickPointer();
    void OnPointerClick() {}
};
