#pragma once
#include "game/match/ModeType.h"

enum class RewardType : int { Gun = 0, Items = 1 };
enum class ItemsType : int { Rockets = 0, Shields = 1 };

// One row of a level's reward table, as plain data so level data can fill it.
// Values outside the enumerations are allowed; such rows are skipped as unservable.
struct RewardAssignment {
    int levelNo = 0;
    ModeType modeType = ModeType::Durby;
    RewardType rewardType = RewardType::Gun;
    ItemsType itemsType = ItemsType::Rockets;
    int value = 0;
};
