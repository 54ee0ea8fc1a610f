#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

// One row of the Flag result table on the canvas.
struct LevelCompleteRefrences {
    engine::Ref<engine::GameObject> rowObject;
    engine::Ref<engine::Text> EnemyNameText;
    engine::Ref<engine::Text> FlagCountText;
};
