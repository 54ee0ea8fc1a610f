/*
 * Sets the target frame rate once, at start.
 */
#include "game/utilities/framerate.h"

#include "engine/core/QualitySettings.h"

void framerate::start() { engine::QualitySettings::setTargetFrameRate(kTargetFrameRate); }
