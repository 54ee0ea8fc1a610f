#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {
class AudioSource;
}
class AudienceCheer;
class HealthScript;

// The crowd roars when a vehicle is wrecked: once per wreck, the roar plays over the arena
// and the cheering fans jump for a moment. On the audience's root; it watches the vehicles'
// health (a few times a second) and tells nothing to anyone. The roar is silent while the
// saved key "Sound" switches sound off; the fans jump anyway, when something draws.
class KillCheer : public engine::Component {
    DERBY_COMPONENT(KillCheer)
public:
    std::shared_ptr<engine::AudioClip> roarClip;
    engine::Ref<engine::AudioSource> source;
    float volume = 0.9f;
    float checkInterval = 0.1f; // seconds between looks at the vehicles
    float jumpSeconds = 1.6f;
    float jumpHeight = 0.35f;   // metres
    bool simulateHeadless = false; // headless the fans stay put (only looks) unless set

    KillCheer();

    int cheers() const { return cheers_; }
    bool jumping() const { return jumpLeft_ > 0; }
    // Plays the roar and starts the jump (what a new wreck does).
    void Cheer();
    // Looks for wrecks not cheered yet (update does, every checkInterval).
    void check();

    void awake() override;
    void update() override;

    static std::shared_ptr<engine::AudioClip> makeRoar();

private:
    void jump(float dt);
    std::vector<engine::Ref<HealthScript>> cheered_;
    struct Fan {
        engine::Ref<AudienceCheer> cheer;
        engine::Vector3 rest;
    };
    std::vector<Fan> fans_;
    float sinceCheck_ = 0;
    float jumpLeft_ = 0;
    int cheers_ = 0;
    bool drawing_ = false;
};
