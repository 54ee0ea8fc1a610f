#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

// A short drive-by in the showroom: the brake zone moves out of the way, the next vehicle
// comes into view, then the zone returns and the first vehicle goes. Reached by name from a
// control or an animation event.
class carselection : public engine::Component {
    DERBY_COMPONENT(carselection)
public:
    static constexpr float kShowNextAfter = 1.0f;
    static constexpr float kResetAfter = 2.0f; // after the next vehicle shows

    engine::Ref<engine::GameObject> brakezone, startposition, endpoistion;
    std::vector<engine::Ref<engine::GameObject>> vehicles; // the first two take part

    carselection();

    void NextVehicle();

private:
    engine::Routine driveBy();
    bool warnedShort_ = false;
};
