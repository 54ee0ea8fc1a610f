#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

// Optional body parts of a vehicle (an intact and a breakable version of each), shown once at
// start when the saved keys say the part was bought for this vehicle or for the opponents.
class customization : public engine::Component {
    DERBY_COMPONENT(customization)
public:
    std::vector<engine::Ref<engine::GameObject>> notdestroy_parts;
    std::vector<engine::Ref<engine::GameObject>> destroy_parts;
    int car_count = 0; // the vehicle index, read from "SelectedBus" at start
    bool forgameplay = false;
    bool forenemy = false;

    customization();

    void start() override;

private:
    // Shows or hides part i in both lists, wherever it exists.
    void showPart(int part, bool on);
};
