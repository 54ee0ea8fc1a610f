/*
 * Keeps an index into a list of launchers and passes fire orders to the launcher it selects. The
 * entry points that switch or fire fill an empty list first, so they also work before start has
 * run.
 */
#include "engine/weapons/WeaponController.h"

#include "engine/core/GameObject.h"
#include "engine/weapons/WeaponLauncher.h"

namespace engine {

WeaponLauncher* WeaponController::GetCurrentWeapon() const {
    if (CurrentWeapon < 0 || CurrentWeapon >= static_cast<int>(Weapons.size())) return nullptr;
    return Weapons[static_cast<size_t>(CurrentWeapon)].get();
}

void WeaponController::SwitchWeapon(int index) {
    collectWeapons();
    int n = static_cast<int>(Weapons.size());
    if (n == 0) return;
    // The remainder keeps the sign of index, hence the second step: with 3 launchers, -1 gives -1
    // + 3 = 2, and 3 gives 0.
    int i = ((index % n) + n) % n;
    if (i == CurrentWeapon) return;
    CurrentWeapon = i;
    OnChangeCurrentWeapon.raise(i);
}

bool WeaponController::LaunchWeapon(int index) {
    SwitchWeapon(index);
    WeaponLauncher* w = GetCurrentWeapon();
    return w && w->Shoot();
}

// The argument type picks the overload: LaunchWeapon(1) switches to launcher 1, LaunchWeapon(true)
// fires the current one.
bool WeaponController::LaunchWeapon(bool fire) {
    collectWeapons();
    WeaponLauncher* w = GetCurrentWeapon();
    if (!w) return false;
    if (!fire) {
        w->enemyCanShoot = false;
        return false;
    }
    w->enemyCanShoot = true;
    return w->Shoot();
}

void WeaponController::collectWeapons() {
    if (!Weapons.empty()) return;
    for (WeaponLauncher* w : gameObject().getComponentsInChildren<WeaponLauncher>(true)) Weapons.emplace_back(w);
}

void WeaponController::start() {
    collectWeapons();
    int n = static_cast<int>(Weapons.size());
    if (n > 0 && (CurrentWeapon < 0 || CurrentWeapon >= n)) CurrentWeapon = ((CurrentWeapon % n) + n) % n;
}

} // namespace engine
