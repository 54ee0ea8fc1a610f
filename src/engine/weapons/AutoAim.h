#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/LayerMask.h"

namespace engine {

class WeaponController;

// Automatic aim: picks the nearest object carrying one of `TargetTag` within `Distance`, inside
// the cone of `aimAngle` degrees around its forward and in line of sight (nothing but the
// target's own hierarchy on the line, `losMask` chooses what blocks), and holds it `holdTime`
// seconds (scaled). Every frame while it holds a target it calls LaunchWeapon(true) on its
// controller if the target was nearer than `shotDistance` when chosen, else LaunchWeapon(false);
// with no target LaunchWeapon(false). Its own vehicle (WeaponCasts::vehicleOf) is never a
// target nor in the way. A target removed or deactivated is dropped at once; when
// the hold ends it searches again in the same frame.
class AutoAim : public Component {
    DERBY_COMPONENT(AutoAim)
public:
    std::vector<std::string> TargetTag;
    float Distance = 100;
    float aimAngle = 30;     // half-angle of the cone
    float shotDistance = 50;
    float holdTime = 3;
    LayerMask losMask = kAllLayers;
    Ref<WeaponController> controller; // the first among its children (itself first) when empty

    GameObject* target() const { return target_.get(); }
    float targetDistance() const { return chosenDistance_; }
    // Runs the search now; returns the choice (null when none).
    GameObject* findTarget() const;

    void start() override;
    void update() override;

private:
    Ref<GameObject> target_;
    double chosenAt_ = 0;
    float chosenDistance_ = 0;
};

} // namespace engine
