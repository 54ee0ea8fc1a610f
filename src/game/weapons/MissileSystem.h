#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}
class RocketSound;

// An opponent's missile launcher: every `launchTime` seconds it looks for objects tagged
// `targetTag` at least `distance` away and fires one homing missile if there is one.
class MissileSystem : public engine::Component {
    DERBY_COMPONENT(MissileSystem)
public:
    using ObjRef = engine::Ref<engine::GameObject>;

    std::string targetTag = "Player";
    engine::Prefab missile; // carries a RocketController
    float distance = 30;
    float launchTime = 5;
    bool playerActive = true; // lowered for every launcher when the player's car is destroyed
    std::vector<ObjRef> targets;
    ObjRef currentTarget;
    ObjRef selectedTarget;
    float waitTime = 0;
    bool isTargeted = false;
    engine::Ref<RocketSound> Sound; // found at launch

    MissileSystem();

    void update() override;

    engine::GameObject* CheckEnemyDistance();
    // The new missile, or null without a template.
    engine::GameObject* LaunchMissile();

private:
    float distanceTo(const engine::GameObject& o) const;
};
