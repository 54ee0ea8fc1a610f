/*
 * Connects the HUD widgets to the current player's weapon, health and alarm components.
 * SetPlayer() looks the components up and subscribes to their events, the handlers copy values
 * into the widgets, and unbind() removes the subscriptions before another player is bound or this
 * object goes away. Reload progress is polled in update() instead of arriving by event.
 */
#include "game/weapons/UIGameController.h"

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/weapons/WeaponController.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/weapons/PlayerDamageManager.h"
#include "game/weapons/WeaponAlarm.h"
#include "game/weapons/WeaponType.h"

using namespace engine;

UIGameController* UIGameController::runtime = nullptr;

namespace {
// Lets widgets that are not assigned be skipped.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
} // namespace

// The most recently constructed controller becomes the shared one.
UIGameController::UIGameController() { runtime = this; }

void UIGameController::start() { ShowInfoPanel(false); }

void UIGameController::onDestroy() {
    // The subscribed callbacks capture this, so they must be removed before the object is gone.
    unbind();
    // A newer controller may already have taken the pointer and must keep it.
    if (runtime == this) runtime = nullptr;
}

int UIGameController::iconIndex(int weaponType) {
    switch (static_cast<WeaponType>(weaponType)) {
    case WeaponType::WeaponMinigun: return 0;
    case WeaponType::WeaponMiniRocket: return 1;
    case WeaponType::WeaponMortar: return 2;
    case WeaponType::WeaponRocket: return 3;
    case WeaponType::WeaponBomb: return 4;
    // Unlisted weapon types share slot 5, so WeaponIcons needs six entries to cover every result.
    default: return 5;
    }
}

void UIGameController::SetPlayer(GameObject& player) {
    // Must precede the lookups below, which overwrite the references needed to unsubscribe from
    // the old player.
    unbind();
    show(PlayerUI, true);
    // The type names need qualifying here because members of the same name hide them.
    WeaponController = player.getComponentInChildren<engine::WeaponController>();
    WeaponAlarm = player.getComponentInChildren<::WeaponAlarm>();
    PlayerDamageManager = player.getComponentInChildren<::PlayerDamageManager>();

    if (auto* wc = WeaponController.get()) weaponToken_ = wc->OnChangeCurrentWeapon.add([this](int) { OnChangeCurrentWeapon(); });
    else Log::warning("UIGameController:  WeaponController not found");

    if (auto* dm = PlayerDamageManager.get()) {
        hpToken_ = dm->OnHPChanged.add([this](float f) { PlayerHPChanged(f); });
        if (auto* t = HpValueText.get()) t->text = std::to_string(dm->HP);
        // Starts full whatever HP is; later fractions come with OnHPChanged.
        if (auto* i = HpIcon.get()) i->fillAmount = 1;
    } else {
        Log::warning("UIGameController:  PlayerDamageManager not found");
    }

    auto* alarm = WeaponAlarm.get();
    if (!alarm) {
        Log::warning("UIGameController: WeaponAlarm not found");
        return;
    }
    radarToken_ = alarm->OnRadarAlarm.add([this](bool on) { SetRadarAlarm(on); });
    rocketToken_ = alarm->OnRocketAlarm.add([this](bool on) { SetRocketAlarm(on); });
    show(RocketAlarm, false);
    show(EnemyRadarAlarm, false);
    gyroscopeTarget = &player;
}

void UIGameController::DeletePlayer(GameObject&) {
    gyroscopeTarget.reset();
    show(PlayerUI, false);
    show(RocketAlarm, false);
    show(EnemyRadarAlarm, false);
    unbind();
}

void UIGameController::unbind() {
    // A component that is already gone resolves to null and needs no removal.
    if (auto* wc = WeaponController.get()) wc->OnChangeCurrentWeapon.remove(weaponToken_);
    if (auto* dm = PlayerDamageManager.get()) dm->OnHPChanged.remove(hpToken_);
    if (auto* a = WeaponAlarm.get()) {
        a->OnRadarAlarm.remove(radarToken_);
        a->OnRocketAlarm.remove(rocketToken_);
    }
    // A second call before the next SetPlayer(), as when DeletePlayer() is followed by
    // onDestroy(), passes 0 to remove(), so 0 must not be a live token.
    weaponToken_ = hpToken_ = radarToken_ = rocketToken_ = 0;
}

void UIGameController::PlayerHPChanged(float fraction) {
    auto* dm = PlayerDamageManager.get();
    if (!dm) return;
    if (auto* t = HpValueText.get()) t->text = std::to_string(dm->HP);
    if (auto* i = HpIcon.get()) i->fillAmount = fraction;
}

void UIGameController::SetRocketAlarm(bool on) { show(RocketAlarm, on); }
void UIGameController::SetRadarAlarm(bool on) { show(EnemyRadarAlarm, on); }

void UIGameController::OnChangeCurrentWeapon() {
    auto* wc = WeaponController.get();
    WeaponLauncher* l = wc ? wc->GetCurrentWeapon() : nullptr;
    if (!l) return;
    const int i = iconIndex(l->WeaponType);
    // If the list is too short for the index, the old icon stays while the ammunition text still
    // changes.
    if (auto* icon = WeaponIcon.get(); icon && i < static_cast<int>(WeaponIcons.size())) icon->sprite = WeaponIcons[static_cast<size_t>(i)];
    if (auto* t = BulletCount.get()) t->text = std::to_string(l->Ammo) + "/" + std::to_string(l->AmmoMax);
}

void UIGameController::update() {
    auto* wc = WeaponController.get();
    if (!wc) return;
    // The bar fills as reloading finishes: a ReloadingProcess of 0.25 shows 0.75.
    if (WeaponLauncher* l = wc->GetCurrentWeapon())
        if (auto* r = ReloadProcess.get()) r->fillAmount = 1 - l->ReloadingProcess;
}

void UIGameController::SwitchUpWeapon() {
    // No limit is applied here; an index past the last weapon is left to SwitchWeapon().
    if (auto* wc = WeaponController.get()) wc->SwitchWeapon(wc->CurrentWeapon + 1);
}

// The force view is the inverse of the info panel, so the call in start() makes it visible.
void UIGameController::ShowInfoPanel(bool showInfo) { show(EngineForceView, !showInfo); }
