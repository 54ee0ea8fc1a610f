#pragma once
#include <memory>
#include <vector>

#include "content/VehicleData.h"

namespace engine {
class SkinTexture;
}

// The five paint schemes of a vehicle (its base colour plain, with a centre stripe, twin
// stripes, a checker and diagonal bands), made once per vehicle and shared by the showroom
// and every match car of that vehicle.
struct SkinPaints {
    static const std::vector<std::shared_ptr<engine::SkinTexture>>& forVehicle(const VehicleData& data);
};
