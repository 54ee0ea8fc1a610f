#pragma once
#include <string>

#include "engine/core/Prefab.h"

// One arena the level loader can build, with the sky that goes with it.
struct EnviornmnetInfo {
    engine::Prefab EnviornmentObject;
    std::string skyBox; // "day" or "night"
};
