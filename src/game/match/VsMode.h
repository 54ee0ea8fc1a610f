#pragma once
#include <vector>

// One VS team: its cars' vehicle numbers (indices into the loader's VS vehicle list).
struct VsMode {
    std::vector<int> vsTeamCar;
};
