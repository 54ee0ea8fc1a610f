/*
 * Limits the pitch to 0 through MaxPitch: 1.5 becomes 1.2 by default.
 */
#include "game/weapons/HelicopterSoundController.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"

void HelicopterSoundController::ProgressAudio(float value) {
    if (auto* s = HelicopterSound.get()) s->pitch = std::clamp(value, 0.0f, MaxPitch);
}
