#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

class WeaponLauncher;

// Holds a vehicle's launchers and the current one. When `Weapons` is empty at start it takes
// the launchers among its object's children (depth first). Indices wrap around both ways, so
// switching up from the last launcher gives the first and down from the first the last.
class WeaponController : public Component {
    DERBY_COMPONENT(WeaponController)
public:
    std::vector<Ref<WeaponLauncher>> Weapons;
    int CurrentWeapon = 0;
    // Raised after CurrentWeapon changed, with the new index.
    Event<int> OnChangeCurrentWeapon;

    // The current launcher; null when there is none (or it was removed).
    WeaponLauncher* GetCurrentWeapon() const;
    // Makes index (wrapped into the list) current; does nothing on an empty list.
    void SwitchWeapon(int index);
    // Makes that launcher current and fires it. Returns whether it fired.
    bool LaunchWeapon(int index);
    // fire: fires the current launcher and raises its enemyCanShoot. Not fire: only lowers
    // enemyCanShoot. Returns whether a shot left.
    bool LaunchWeapon(bool fire);

    // Fills Weapons from the children when it is empty.
    void collectWeapons();
    void start() override;
};

} // namespace engine
