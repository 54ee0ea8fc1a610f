#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/match/VsMode.h"

namespace engine {
class GameObject;
}

// The VS level object's own component: when created it picks the player's team from
// "Vs_Selected_Team" and the spawn points of the arena in "EnvironmentSelection", before the
// level loader reads them. The spawn points are borrowed objects of the level.
class VSTypeLevelBaseHandler : public engine::Component {
    DERBY_COMPONENT(VSTypeLevelBaseHandler)
public:
    using Point = engine::Ref<engine::GameObject>;

    Point PlayerPos, aiPlayerPos1, aiPlayerPos2, aiPlayerPos3, enemyPos1, enemyPos2, enemyPos3;
    Point Env1and2PlayerPos, Env1and2aiPlayerPos1, Env1and2aiPlayerPos2, Env1and2aiPlayerPos3;
    Point Env1and2enemyPos1, Env1and2enemyPos2, Env1and2enemyPos3;
    Point Env3PlayerPos, Env3aiPlayerPos1, Env3aiPlayerPos2, Env3aiPlayerPos3;
    Point Env3enemyPos1, Env3enemyPos2, Env3enemyPos3;
    std::vector<int> AiPlayerNumbers = {0, 0, 0};
    std::vector<int> enemyNumbers;
    std::string Objective;
    std::vector<VsMode> vsTeam;

    VSTypeLevelBaseHandler();
    void awake() override;
};
