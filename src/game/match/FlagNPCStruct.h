#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"

// One Flag-match opponent: the live vehicle, its shown name and its flags.
struct FlagNPCStruct {
    engine::Ref<engine::GameObject> NPC;
    std::string name;
    int flagCount = 0;
    engine::Prefab NPCRefrence; // the template it was made from, for re-creation
    int index = 0;
};
