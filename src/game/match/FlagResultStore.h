#pragma once
#include <string>

// One entry of the Flag results.
struct FlagResultStore {
    int flagCount = 0;
    std::string playerName;
};
