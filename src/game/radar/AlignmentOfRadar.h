#pragma once

// The screen corner or edge a radar sits against (its offset is added after).
enum class AlignmentOfRadar {
    None = 0,
    LeftTop = 1,
    RightTop = 2,
    LeftBot = 3,
    RightBot = 4,
    MiddleTop = 5,
    MiddleBot = 6,
};
