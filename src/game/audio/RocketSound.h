#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

// A rocket's launch and blast sounds, played on its own object's AudioSource. Unlike
// SoundManager it ignores the "Sound" key. Both plays are exposed by name for messages.
class RocketSound : public engine::Component {
    DERBY_COMPONENT(RocketSound)
public:
    std::shared_ptr<engine::AudioClip> RocketLaunchSound, RocketBlastSound;

    RocketSound();

    void RocketLaunchSoundPlay();
    void RocketBlastSoundPlay();

    // Adds the component to obj with placeholder clips, and a 3D AudioSource when obj has none.
    static RocketSound& createOn(engine::GameObject& obj);

private:
    void playOwn(const std::shared_ptr<engine::AudioClip>& c);
    bool warned_ = false;
};
