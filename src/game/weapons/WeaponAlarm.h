#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

// On every vehicle: who aims at it (radar alarm) and which missiles follow it (rocket alarm).
// Each alarm is on while its list is not empty.
class WeaponAlarm : public engine::Component {
    DERBY_COMPONENT(WeaponAlarm)
public:
    engine::Event<bool> OnRadarAlarm;
    engine::Event<bool> OnRocketAlarm;
    std::vector<engine::Ref<engine::GameObject>> radarOwners;
    std::vector<engine::Ref<engine::GameObject>> rocketOwners;

    void StartFollowPlayer(engine::GameObject* owner);
    void CancelFollowPlayer(engine::GameObject* owner);
    void StartRocketFollowPlayer(engine::GameObject* owner);
    void CancelRocketFollowPlayer(engine::GameObject* owner);

    bool radarAlarm() const { return !radarOwners.empty(); }
    bool rocketAlarm() const { return !rocketOwners.empty(); }
};
