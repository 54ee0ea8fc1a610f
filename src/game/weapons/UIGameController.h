#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Text;
class WeaponController;
} // namespace engine
class WeaponAlarm;
class PlayerDamageManager;

// The weapons kit's player HUD: current weapon icon and rounds, reload bar, HP, the radar and
// rocket alarms and the engine readouts, bound to one player between SetPlayer and DeletePlayer.
class UIGameController : public engine::Component {
    DERBY_COMPONENT(UIGameController)
public:
    static UIGameController* runtime;

    engine::Ref<engine::GameObject> PlayerUI;
    engine::Ref<engine::GameObject> GyroscopeView; // the attitude readout; follows the bound player
    engine::Ref<engine::GameObject> UpDragView, HeigthUpView, HeigthView, EngineForceView;
    engine::Ref<engine::WeaponController> WeaponController;
    engine::Ref<engine::Image> WeaponIcon;
    engine::Ref<engine::Text> BulletCount;
    engine::Ref<engine::Image> ReloadProcess;
    std::vector<std::string> WeaponIcons = std::vector<std::string>(6);
    engine::Ref<::WeaponAlarm> WeaponAlarm;
    engine::Ref<engine::GameObject> EnemyRadarAlarm;
    engine::Ref<engine::GameObject> RocketAlarm;
    engine::Ref<::PlayerDamageManager> PlayerDamageManager;
    engine::Ref<engine::Text> HpValueText;
    engine::Ref<engine::Image> HpIcon;
    // The player the attitude view follows.
    engine::Ref<engine::GameObject> gyroscopeTarget;

    UIGameController();

    void SetPlayer(engine::GameObject& player);
    void DeletePlayer(engine::GameObject& player);
    void PlayerHPChanged(float fraction);
    void SetRocketAlarm(bool on);
    void SetRadarAlarm(bool on);
    void OnChangeCurrentWeapon();
    void SwitchUpWeapon();
    void ShowInfoPanel(bool show);
    void ShowInfo() { ShowInfoPanel(true); }
    void HideInfo() { ShowInfoPanel(false); }
    void RestartGame() {}

    // The sprite index of a launcher's weapon type.
    static int iconIndex(int weaponType);

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void unbind();
    uint64_t weaponToken_ = 0, hpToken_ = 0, radarToken_ = 0, rocketToken_ = 0;
};
