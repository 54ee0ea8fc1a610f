#include "content/SkinPaints.h"

#include <map>
#include <tuple>

#include "engine/render/SkinTexture.h"

const std::vector<std::shared_ptr<engine::SkinTexture>>& SkinPaints::forVehicle(const VehicleData& d) {
    // Keyed by the look, not the index: a garage and a VS vehicle may share an index.
    using Key = std::tuple<float, float, float>;
    static std::map<Key, std::vector<std::shared_ptr<engine::SkinTexture>>> cache;
    auto& skins = cache[Key{d.color[0], d.color[1], d.color[2]}];
    if (skins.empty()) {
        const engine::Color base{d.color[0], d.color[1], d.color[2], 1};
        for (int k = 0; k < engine::SkinTexture::kSkinsPerVehicle; ++k) skins.push_back(engine::SkinTexture::make(base, k));
    }
    return skins;
}
