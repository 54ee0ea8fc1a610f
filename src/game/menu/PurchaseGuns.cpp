/*
 * Picks which gun model of a vehicle is visible from the saved selection, mode and unlock keys,
 * and spawns short-lived effects at a model. Enabling the component starts the lookup: the
 * gameplay flag decides whether the vehicle index comes from the saved vehicle or from carNum, and
 * both paths end in showSelected.
 */
#include "game/menu/PurchaseGuns.h"

#include "engine/store/Prefs.h"
#include "game/state/PrefKey.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"

namespace {
constexpr int kShooting = 1;
constexpr float kEffectSeconds = 2;
} // namespace

void PurchaseGuns::awake() {
    exposeField("index", [this] { return engine::Value(index); });
    exposeField("car_count", [this] { return engine::Value(car_count); });
    expose("show_guns", [this](const engine::Args&) { show_guns(); });
    expose("show_guns_main_menu", [this](const engine::Args&) { show_guns_main_menu(); });
}

void PurchaseGuns::onEnable() {
    if (gameplay) show_guns();
    else show_guns_main_menu();
}

// A key that was never written reads as 0, so a gun counts as locked until 1 is stored for this
// exact pair of gun and vehicle.
bool PurchaseGuns::owned(int gun, int vehicle) {
    return engine::Prefs::getInt(PrefKey::make(PrefStrings::UnlockGun, gun, vehicle), 0) == 1;
}

void PurchaseGuns::show_guns() {
    car_count = engine::Prefs::getInt(PrefStrings::SelectedBus, 0);
    showSelected();
}

void PurchaseGuns::show_guns_main_menu() {
    car_count = carNum;
    showSelected();
}

// Only switches a model on; one that is already visible stays so until hideAll or showOnly runs.
// The index field is set before the early returns, so it holds the raw saved number even when no
// gun is shown.
void PurchaseGuns::showSelected() {
    index = engine::Prefs::getInt(PrefStrings::SelectedGun, 0);
    if (engine::Prefs::getInt(PrefStrings::ModeSelection, 0) != kShooting) return;
    // With no models the range passed below would be 0 to -1.
    if (gunCount() == 0) return;
    // A saved selection this vehicle has no model for shows nothing rather than indexing past
    // the list.
    const int g = SavedNumbers::read(PrefStrings::SelectedGun, 0, gunCount() - 1, -1, "PurchaseGuns");
    if (g < 0 || !owned(g, car_count)) return;
    if (engine::GameObject* model = guns[static_cast<size_t>(g)].get()) model->setActive(true);
}

void PurchaseGuns::hideAll() {
    for (auto& g : guns)
        if (engine::GameObject* model = g.get()) model->setActive(false);
}

void PurchaseGuns::showOnly(int gun) {
    hideAll();
    if (gun < 0 || gun >= gunCount()) return;
    if (engine::GameObject* model = guns[static_cast<size_t>(gun)].get()) model->setActive(true);
}

void PurchaseGuns::GenrateParticals(ParticelsType particelsType, int at) {
    const engine::Prefab* fx = nullptr;
    if (particelsType == ParticelsType::Purchese) fx = &particalsPurchase;
    else if (particelsType == ParticelsType::Change) fx = &particalsChange;
    if (!fx || !fx->valid() || at < 0 || at >= gunCount()) return;
    engine::GameObject* model = guns[static_cast<size_t>(at)].get();
    if (!model) return;
    engine::GameObject& effect = engine::instantiate(*fx, model->transform().position(), model->transform().rotation());
    engine::Runtime::get().destroy(effect, kEffectSeconds);
}
