#pragma once

// The game's weapons, as the numbers the weapons kit's launchers carry in WeaponType.
enum class WeaponType : int {
    Standard = 0,
    WeaponMinigun = 1,
    WeaponMortar = 2,
    WeaponMiniRocket = 3,
    WeaponRocket = 4,
    WeaponBomb = 5,
};
