#pragma once

// The match's mode; the same numbers as the saved key "ModeSelection".
enum class ModeType : int { Durby = 0, Shooting = 1, Flag = 2, Vs = 3 };
