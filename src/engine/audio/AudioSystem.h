#pragma once
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/EngineSystem.h"

namespace engine {

class AudioSource;
class SilentBackend;
struct Vector3;

// Steps every playing AudioSource once a frame in unscaled time and hands the mix to the
// backend through the mixer (headless, where the output is discarded, only on request). Added with runtime.addSystem<AudioSystem>(); sources find it
// with Runtime::getSystem. It is never made on demand: a system added in the middle of a
// frame (say from a contact hook during the physics step) would break the runtime's loop over
// its systems, so without one sources keep their state silently and record nothing.
class AudioSystem : public EngineSystem {
public:
    // Headless: a SilentBackend that records every play request.
    AudioSystem();
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;

    AudioBackend& backend() { return *backend_; }
    // The recording backend, or null when a device backend is in use.
    SilentBackend* silentBackend();
    // The mixer with this frame's voices. With a backend that discards its output they are
    // set up here, on the first request after a frame, not every frame.
    AudioMixer& mixer();

    void lateFrame(float dt) override;
    // Scales everything heard (the player's master volume), 0..1.
    void setMasterVolume(float v) { masterVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float masterVolume() const { return masterVolume_; }
    // Under the master volume: sources marked music, and every other one.
    void setMusicVolume(float v) { musicVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    void setEffectsVolume(float v) { effectsVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    void sceneUnloading() override;

    // Left and right gains of a source heard at listenerPos with the given right axis:
    // volume, distance rolloff and panning, each scaled by spatialBlend.
    static void gains(const AudioSource& source, const Vector3& listenerPos, const Vector3& listenerRight,
                      float volumeScale, float& left, float& right);

private:
    void setVoices();

    AudioMixer mixer_; // declared first: a device backend pulls from it until destroyed
    std::unique_ptr<AudioBackend> backend_;
    float masterVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    bool voicesStale_ = false; // sources moved on since the mixer's voices were set
};

} // namespace engine
