#pragma once
#include <vector>

#include "game/weapons/ActionCode.h"
#include "game/weapons/InputModelType.h"

// Turns raw input into the actions pressed this step; the base model presses nothing.
class InputModel {
public:
    virtual ~InputModel() = default;
    InputModelType inputModelType = InputModelType::Keyboard;

    void SetModelType(InputModelType type) { inputModelType = type; }
    InputModelType GetModelType() const { return inputModelType; }
    virtual std::vector<ActionCode> ProcessingInput() { return {}; }
};
