#pragma once
#include <vector>

#include "engine/core/Engine.h"

// Shows the player's own vehicle model among the display models of all vehicles.
class FinalScene : public engine::Component {
    DERBY_COMPONENT(FinalScene)
public:
    std::vector<engine::Ref<engine::GameObject>> playerCars; // indexed like "SelectedBus"

    void start() override;
};
