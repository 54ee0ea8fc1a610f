#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"

// A simpler gun that only shoots at the player: it snaps to face the player once in range
// and lands each shot a second after the step that aimed it. The player list is taken once
// at start.
class Enmeyshooter : public engine::Component {
    DERBY_COMPONENT(Enmeyshooter)
public:
    using ObjRef = engine::Ref<engine::GameObject>;
    static constexpr float kShotDelay = 1.0f;

    Enmeyshooter();

    float rang = 30;
    bool isTargeted = false;
    float damahevalue = 5;
    std::vector<ObjRef> targets;
    ObjRef bulletSpwanPoint;
    ObjRef currentTarget;
    engine::Ref<engine::ParticleSystem> fireEffect;
    engine::Ref<engine::AudioSource> audioPlayer;
    std::shared_ptr<engine::AudioClip> machineGunSound;

    engine::GameObject* CheckEnemyDistance();
    void StartShoot();
    void ZombieDie() { currentTarget.reset(); }

    void start() override;
    void fixedUpdate() override;
};
