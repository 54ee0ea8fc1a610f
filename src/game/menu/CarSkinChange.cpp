/*
 * Picks a skin index for a vehicle and puts that texture on its material. Each enable rereads the
 * mode and looks up the level loader before CheckCarSkin runs, since the choice depends on both.
 * Changing player or enemy through the exposed setters repaints nothing until CheckCarSkin is
 * called again.
 */
#include "game/menu/CarSkinChange.h"

#include <random>

#include "engine/render/Material.h"
#include "engine/render/SkinTexture.h"
#include "engine/store/Prefs.h"
#include "game/match/LevelLoader.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/utilities/ComponentCalls.h"

namespace {
constexpr int kVsMode = 3;
constexpr int kVsSkins = 3; // the VS garage offers the first three skins
const std::string kTeamSkin = "Vs_Mode_Team_Skin";
} // namespace

void CarSkinChange::awake() {
    exposeField("player", [this] { return engine::Value(player); });
    exposeField("enemy", [this] { return engine::Value(enemy); });
    exposeField("carindex", [this] { return engine::Value(carindex); });
    exposeField("rndNum", [this] { return engine::Value(rndNum); });
    expose("set:player", [this](const engine::Args& a) { player = !a.empty() && a[0].asBool(); });
    expose("set:enemy", [this](const engine::Args& a) { enemy = !a.empty() && a[0].asBool(); });
    expose("CheckCarSkin", [this](const engine::Args&) { CheckCarSkin(); });
    expose("RndNumber", [this](const engine::Args&) { RndNumber(); });
}

void CarSkinChange::onEnable() {
    mode = engine::Prefs::getInt(PrefStrings::ModeSelection, 0);
    lvlLoder = ComponentCalls::find<LevelLoader>();
    CheckCarSkin();
}

// VS and the other modes use separate keys, so vehicle 2 can keep one skin in VS and another in
// the garage.
std::string CarSkinChange::skinKey(int mode, int carindex) {
    return mode == kVsMode ? PrefKey::make("Vs_Car_", carindex, "_Skin") : PrefKey::make("Car_", carindex, "_Skin");
}

int CarSkinChange::savedSkin(const std::string& key, int count) {
    // With no skins there is no valid range; paint ignores the -1.
    if (count <= 0) return -1;
    return SavedNumbers::read(key, 0, count - 1, 0, "CarSkinChange");
}

void CarSkinChange::CheckCarSkin() {
    const int count = static_cast<int>(carSkins.size());
    // The player flag wins when both flags are set.
    if (player) {
        paint(savedSkin(skinKey(mode, carindex), count));
    } else if (enemy && mode == kVsMode) {
        // Opponents that read the same loader share its number and so wear the same paint; rndNum
        // stands in when no loader was found.
        const int k = lvlLoder ? lvlLoder->rndNum : rndNum;
        if (k < 0 || k >= count) {
            engine::Log::warning("CarSkinChange: no skin " + std::to_string(k) + " for an opponent; skin 0 instead");
            paint(0);
        } else {
            paint(k);
        }
    } else if (enemy) {
        // The smaller limit keeps the draw inside the list: with two skins loaded it gives 0 or 1.
        rndNum = drawPaint(std::min(count, engine::SkinTexture::kSkinsPerVehicle));
        paint(rndNum);
    }
}

// Only stores a number and paints nothing. In VS it avoids the saved team skin: with 1 saved, it
// redraws until it gets 0 or 2.
void CarSkinChange::RndNumber() {
    if (mode == kVsMode) {
        const int team = engine::Prefs::getInt(kTeamSkin, 0);
        // Two values at least, so the draw always ends.
        do {
            rndNum = drawPaint(kVsSkins);
        } while (rndNum == team);
    } else {
        rndNum = drawPaint(engine::SkinTexture::kSkinsPerVehicle);
    }
}

void CarSkinChange::paint(int k) {
    if (!carMaterial || k < 0 || k >= static_cast<int>(carSkins.size())) return;
    carMaterial->setMainTexture(carSkins[static_cast<size_t>(k)]);
}

int CarSkinChange::drawPaint(int count) {
    if (count <= 1) return 0;
    // Static, so all vehicles draw from one sequence, seeded at the first real draw; a later
    // change of seed does not restart it.
    static std::minstd_rand gen(static_cast<unsigned>(engine::Random::currentSeed() ^ 0x5eedu));
    return static_cast<int>(gen() % static_cast<unsigned>(count));
}
