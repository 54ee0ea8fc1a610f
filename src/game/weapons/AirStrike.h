#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}
class GamePlayHud;
class LevelLoader;

// The VS air strike: after a wait the HUD announces it for 10 s, then rockets fall from the
// drop points (children of `rocketPos`) 2.5 s apart with a stride that grows by one each
// wave (1 … 8, then 1 again). Its planes fly by one after another meanwhile.
class AirStrike : public engine::Component {
    DERBY_COMPONENT(AirStrike)
public:
    static constexpr float kAnnounceSeconds = 10;
    static constexpr float kRocketInterval = 2.5f;
    static constexpr int kStrideMax = 8;

    AirStrike();

    int counter = 1;
    int instRockets = 0;
    int rocketLimit = 9;
    engine::Ref<LevelLoader> levelLoaderScript;
    engine::Ref<GamePlayHud> gamePlayHudScript;
    int airStrikeWait = 20;
    engine::Prefab rocket;
    int totalRocketPos = 9;
    engine::Ref<engine::GameObject> rocketPos;
    std::vector<engine::Ref<engine::GameObject>> Plane;

    void onEnable() override;

    engine::Routine AirStrikFunction(int seconds);
    engine::Routine PlaneMovement(int seconds);

    // Rockets dropped since activation, for scripts and tests.
    int rocketsDropped() const { return dropped_; }

private:
    void announce(bool on);
    int dropped_ = 0;
};
