#pragma once
#include "content/VehicleData.h"

namespace engine {
class GameObject;
}

// The visual of a vehicle's machine gun, from primitives: the housing, the barrels (a row
// of one or two, a ring of three or more) and the muzzle with its flash, sparks and tracer.
// The vehicle's data choose barrel count, length, housing and colour; the gun kind sets the
// gauge (kind 1 doubles the barrels, kind 2 is thicker and carries a muzzle brake).
struct GunModel {
    struct Parts {
        engine::GameObject* barrel = nullptr; // turns toward the target
        engine::GameObject* muzzle = nullptr; // shots start here, along its forward axis
    };
    static Parts build(engine::GameObject& model, const VehicleData::GunLook& look, int kind);
    // Barrels the gun shows for a look and a kind.
    static int barrelCount(const VehicleData::GunLook& look, int kind);
};
