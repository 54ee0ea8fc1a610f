#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}
class GamePlayHud;

// The player's power-ups on the player's car: raises the shield, fires rockets and shows the
// pick-up bursts. The HUD keeps the stock and is the only caller of ActiveShield and
// FireRocket, so no input raises a shield or fires a rocket that is not in stock.
class CarController : public engine::Component {
    DERBY_COMPONENT(CarController)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    ObjRef Shield; // carries a ShieldController; hidden while no shield is up
    engine::Prefab rocket;
    ObjRef rocketinstiatepos;
    engine::Ref<GamePlayHud> Gp; // found at start
    ObjRef lookat;
    bool IsSheildActive = false;
    ObjRef nosParticles;
    ObjRef healthPar, rocketPar, shieldPar;
    // Played on the car's own audio source as the shield goes down.
    std::shared_ptr<engine::AudioClip> shieldDownSound;

    CarController();

    void start() override;

    void ActiveShield();
    void isSheild();
    // The new rocket, or null without a template or spawn point.
    engine::GameObject* FireRocket();
    engine::Routine ActivateParticles(std::string name, int seconds);
};
