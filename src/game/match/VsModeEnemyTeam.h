#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

// A group of opposing VS vehicles; kept for scenes that list the other team by hand.
struct VsModeEnemyTeam {
    std::vector<engine::Ref<engine::GameObject>> EnemyTeam;
};
