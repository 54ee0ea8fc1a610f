/*
 * Holds the quality level and frame rate target in process-wide variables, correcting out-of-range
 * values when they are set.
 */
#include "engine/core/QualitySettings.h"

#include <algorithm>

namespace engine {

namespace {
int gQuality = 1;
int gTargetFps = 0;
} // namespace

int QualitySettings::qualityLevel() { return gQuality; }
void QualitySettings::setQualityLevel(int level) { gQuality = std::clamp(level, 0, 3); }
int QualitySettings::targetFrameRate() { return gTargetFps; }
void QualitySettings::setTargetFrameRate(int fps) { gTargetFps = std::max(0, fps); }
// A target of 50 gives 0.02 seconds; the check avoids dividing by zero.
double QualitySettings::targetFrameSeconds() { return gTargetFps > 0 ? 1.0 / gTargetFps : 0.0; }
void QualitySettings::reset() {
    gQuality = 1;
    gTargetFps = 0;
}

} // namespace engine
