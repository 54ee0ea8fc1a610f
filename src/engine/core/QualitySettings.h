#pragma once

namespace engine {

// Platform settings the game may read or request: the drawing quality level (0 lowest .. 3
// highest, set by whoever owns the renderer) and a target frame rate for the window loop
// (0: no target, the display's pace; headless runs never wait).
class QualitySettings {
public:
    static int qualityLevel();
    static void setQualityLevel(int level); // held to 0..3
    static int targetFrameRate();
    static void setTargetFrameRate(int fps); // below 0 counts as 0
    // Real seconds a frame should last at the target rate; 0 without a target.
    static double targetFrameSeconds();
    static void reset(); // quality 1, no target (tests)
};

} // namespace engine
