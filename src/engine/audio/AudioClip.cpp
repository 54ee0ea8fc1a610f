#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    if (channels_ != 1 && channels_ != 2)
        throw std::invalid_argument("AudioClip '" + name_ + "': channels must be 1 or 2");
    if (sampleRate_ <= 0) throw std::invalid_argument("AudioClip '" + name_ + "': sample rate must be positive");
    if (samples_.size() % static_cast<size_t>(channels_) != 0)
        throw std::invalid_argument("AudioClip '" + name_ + "': samples are not whole stereo frames");
}

std::shared_ptr<AudioClip> AudioClip::create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
}

} // namespace engine
