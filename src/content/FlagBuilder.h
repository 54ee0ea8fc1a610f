#pragma once
#include "engine/core/Prefab.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine
struct FlagData;

// The objects of Flag mode: the arena's flags (a pole with a cloth and a trigger each) under
// their spawner, the bundle a destroyed opponent drops (a crate of flags with its count
// standing above it as 3D digits), and the flag component every Flag vehicle carries.
struct FlagBuilder {
    // The spawner with one flag per point, under `parent`; null when the arena has none.
    static engine::GameObject* spawner(const FlagData& flags, engine::Transform& parent);
    // The template of the dropped bundle; its own height is where bundles rest.
    static engine::Prefab bundle();
    // `vehicle` that also carries a FlagModeScript with the bundle to drop.
    static engine::Prefab flagVehicle(engine::Prefab vehicle);
};
