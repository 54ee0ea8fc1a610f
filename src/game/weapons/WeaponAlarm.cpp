#include "game/weapons/WeaponAlarm.h"

#include <algorithm>

namespace {

void add(std::vector<engine::Ref<engine::GameObject>>& list, engine::GameObject* owner, engine::Event<bool>& alarm) {
    list.emplace_back(owner);
    alarm.raise(true);
}

// Owners are kept by weak reference: one removed since it started following is matched as
// the empty entry it has become.
void cancel(std::vector<engine::Ref<engine::GameObject>>& list, engine::GameObject* owner, engine::Event<bool>& alarm) {
    auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<engine::GameObject>& r) { return r.get() == owner; });
    if (it == list.end()) return;
    list.erase(it);
    if (list.empty()) alarm.raise(false);
}

} // namespace

void WeaponAlarm::StartFollowPlayer(engine::GameObject* owner) { add(radarOwners, owner, OnRadarAlarm); }
void WeaponAlarm::CancelFollowPlayer(engine::GameObject* owner) { cancel(radarOwners, owner, OnRadarAlarm); }
void WeaponAlarm::StartRocketFollowPlayer(engine::GameObject* owner) { add(rocketOwners, owner, OnRocketAlarm); }
void WeaponAlarm::CancelRocketFollowPlayer(engine::GameObject* owner) { cancel(rocketOwners, owner, OnRocketAlarm); }
