#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class WeaponController;
}

// An AI aim: picks the nearest object of its target tags within Distance, turns toward it and
// fires one of its launchers while the target lies within its aim (dot above 0.9), holding the
// target 3 s before searching again. The aimed-at vehicle's radar alarm knows.
class AILook : public engine::Component {
    DERBY_COMPONENT(AILook)
public:
    std::vector<std::string> TargetTag{"Enemy"};
    float Distance = 1000;
    engine::Ref<engine::WeaponController> WeaponController;
    int indexWeapon = 0;
    double timeAIattack = 0;

    engine::GameObject* target() const { return target_.get(); }
    // Tells the previous target it is no longer followed and the new one that it is.
    void target(engine::GameObject* value);
    void SetFollowAlarm(engine::GameObject* obj, bool begin);
    void LookProcessing();

    void start() override;
    void update() override { LookProcessing(); }
    void onDestroy() override;

private:
    engine::Ref<engine::GameObject> target_;
};
