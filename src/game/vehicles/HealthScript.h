#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace engine {
class GameObject;
}
class MatchEvents;

// Health of one vehicle and its destruction. Every kind of harm arrives through Damage
// (also reachable by name, for scripts: "Damage" with the amount). The vehicle's role is its
// tag: "Player", "Enemy" or "AIPlayerCharacter". For opponents and team-mates this
// component's enabled flag means "not destroyed yet".
class HealthScript : public engine::Component {
    DERBY_COMPONENT(HealthScript)
public:
    float startingHealth = 100;
    float currentHealth = 100;
    engine::Ref<engine::GameObject> destroyedObjects;
    engine::Ref<engine::GameObject> NotDestroyedObjects;
    engine::Ref<engine::GameObject> HealthBar;
    engine::Ref<engine::GameObject> SmokeParticle;
    engine::Ref<engine::GameObject> Wheel;
    engine::Ref<engine::Component> Menu; // the match HUD (GamePlayHud), found at start; told through MatchEvents
    std::shared_ptr<engine::AudioClip> DestroySoundClip;
    bool isBoss = false;
    engine::Vector3 pos{};
    int mode = 0;
    engine::Ref<engine::GameObject> vsModeFrndSign;
    engine::Ref<engine::GameObject> vsModeEnemySign;
    engine::Ref<engine::GameObject> indicationMark;
    engine::Ref<engine::GameObject> missileLaunchSys;
    bool wreck = false; // destroyed as an opponent; keeps its wreck role under any later tag
    // The arenas' floors are at y = 0; a vehicle this far below has fallen out of the world
    // (over a wall, through a gap) and is destroyed, so the match can still end.
    static constexpr float kOutOfWorldY = -20;

    HealthScript();

    void Damage(float damage);
    engine::Routine HideCar();

    void start() override;
    void update() override;

private:
    float fraction() const { return currentHealth / startingHealth; }
    bool shieldUp() const;
    static bool inGameplayScene();
    void destroyOpponent();
    void destroyPlayer();
    void reportPlayerDestroyed();
    void fellOutOfTheWorld();
    // Moves the wreck, wheels and smoke to an object of their own, left where the vehicle is.
    void leaveWreck();
    static bool drawn(); // a renderer draws this runtime
    bool fellOut_ = false;
    engine::Routine reportAtStepEnd();
    bool reportPending_ = false;
    void stopGun();
    int matchLevel() const;
    MatchEvents* events() const;
};
