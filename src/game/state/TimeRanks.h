#pragma once

// Who may hold the time scale in a match, lowest first: a pause outranks the tutorial's
// freeze, which outranks the level-complete hold, which outranks slow motion (see
// engine::TimeScaleOwner).
namespace TimeRanks {
inline constexpr int SlowMotion = 100;
inline constexpr int LevelHold = 200;
inline constexpr int TutorialFreeze = 300;
inline constexpr int Pause = 400;
} // namespace TimeRanks
