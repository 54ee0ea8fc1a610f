#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
}

// The rotor sound's pitch follows the engine value.
class HelicopterSoundController : public engine::Component {
    DERBY_COMPONENT(HelicopterSoundController)
public:
    engine::Ref<engine::AudioSource> HelicopterSound;
    float MaxPitch = 1.2f;

    void ProgressAudio(float value);
};
