#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

class LevelLoader;
namespace engine {
class Material;
class SkinTexture;
}

// Paints one vehicle (showroom or match) by swapping its shared material's main texture:
// the player's choices use the saved skin of the vehicle, opponents a drawn one.
class CarSkinChange : public engine::Component {
    DERBY_COMPONENT(CarSkinChange)
public:
    bool player = false;
    bool enemy = false;
    int carindex = 0; // garage index, or the VS vehicle number
    std::shared_ptr<engine::Material> carMaterial;
    std::vector<std::shared_ptr<engine::SkinTexture>> carSkins;
    int mode = 0;
    int rndNum = 0;
    engine::Ref<LevelLoader> lvlLoder;

    void awake() override;
    void onEnable() override;

    void CheckCarSkin();
    void RndNumber();

    // The saved key of this vehicle's skin for a mode.
    static std::string skinKey(int mode, int carindex);
    // The skin stored under `key`, as an index into `count` skins: a value outside them falls
    // back to 0 with a warning naming the key (count 0 gives -1).
    static int savedSkin(const std::string& key, int count);

private:
    void paint(int k);
    // Opponents' paint is drawn from a generator of its own, so that painting cars never
    // shifts the match's random sequence.
    static int drawPaint(int count);
};
