#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

// An SDL2 audio device (44100 Hz stereo float, converted by SDL when the device wants
// another format) whose callback pulls AudioMixer::render on SDL's audio thread. Owns the
// device and its share of SDL's audio subsystem; closing waits for the callback to finish,
// so the mixer must outlive it (the AudioSystem guarantees that).
class SdlAudioBackend : public AudioBackend {
public:
    static constexpr int kSampleRate = 44100;

    // Null with a message in *error (when given) when SDL audio or a device cannot open.
    // SDL_AUDIODRIVER picks the driver ("disk" writes raw samples to SDL_DISKAUDIOFILE).
    static std::unique_ptr<AudioBackend> open(std::string* error = nullptr);
    ~SdlAudioBackend() override;

    void attach(AudioMixer& mixer) override;
    void played(const PlayRecord&) override {}

    // Stereo frames handed to the device so far, silence before attach included (any thread).
    uint64_t framesRendered() const { return frames_.load(); }
    int sampleRate() const { return rate_; }
    const std::string& driverName() const { return driver_; }

    struct Device; // SDL state, kept out of this header

private:
    SdlAudioBackend() = default;
    std::unique_ptr<Device> device_;
    std::atomic<uint64_t> frames_{0};
    int rate_ = kSampleRate;
    std::string driver_;
};

} // namespace engine
