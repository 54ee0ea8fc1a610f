#include "content/SkinPaints.h"

#include <map>
#include <tuple>

#include "content/VehicleMeshBuilder.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinTexture.h"

const std::vector<std::shared_ptr<engine::SkinTexture>>& SkinPaints::forVehicle(const VehicleData& d) {
    // Keyed by the look, not the index: a garage and a VS vehicle may share an index.
    // Nothing looks at the pixels of a headless run: there each paint is a small stand-in
    // of the same scheme, so a match starts without painting twenty full textures.
    const bool drawn = engine::RenderSystem::drawing();
    using Key = std::tuple<float, float, float, float, int, float, float, float, bool>;
    static std::map<Key, std::vector<std::shared_ptr<engine::SkinTexture>>> cache;
    auto& skins = cache[Key{d.color[0], d.color[1], d.color[2], d.look.rust, d.look.number > 0 ? d.look.number : d.index + 1,
                            d.look.trim[0], d.look.trim[1], d.look.trim[2], drawn}];
    if (skins.empty()) {
        const engine::Color base{d.color[0], d.color[1], d.color[2], 1};
        for (int k = 0; k < engine::SkinTexture::kSkinsPerVehicle; ++k) {
            engine::SkinTexture::Scheme s;
            s.base = base;
            s.skin = k;
            s.number = d.look.number > 0 ? d.look.number : d.index + 1;
            s.rust = d.look.rust;
            s.sideLow = VehicleMeshBuilder::kSideLow;
            s.sideHigh = VehicleMeshBuilder::kSideHigh;
            s.seed = static_cast<uint32_t>(d.index * 31 + 5);
            s.trimEnd = VehicleMeshBuilder::kTrimU[1];
            s.glassEnd = VehicleMeshBuilder::kGlassU[1];
            s.trim = {d.look.trim[0], d.look.trim[1], d.look.trim[2], 1};
            skins.push_back(engine::SkinTexture::paint(s, drawn ? 128 : 8));
        }
    }
    return skins;
}
