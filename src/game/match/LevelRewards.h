#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "game/match/RewardAssignment.h"

// The reward rows of one Derby or Shooting level, carried by its level object so the HUD
// can read them. Fields "rewardAssignments.count" and, per row i, "rewardAssignments[i].levelNo",
// ".modeType", ".rewardType", ".itemsType", ".value" are readable by name.
class LevelRewards : public engine::Component {
    DERBY_COMPONENT(LevelRewards)
public:
    std::vector<RewardAssignment> rewardAssignments;

    LevelRewards();
};
