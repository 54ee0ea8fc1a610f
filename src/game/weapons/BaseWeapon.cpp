/*
 * Compares an object's tag with IgnoreTag; an empty list lets every object pass.
 */
#include "game/weapons/BaseWeapon.h"

#include <algorithm>

bool BaseWeapon::DoDamageCheck(const engine::GameObject& obj) const {
    return std::none_of(IgnoreTag.begin(), IgnoreTag.end(), [&](const std::string& t) { return obj.compareTag(t); });
}
