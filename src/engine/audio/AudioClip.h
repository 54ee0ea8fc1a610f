#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A sound as PCM float samples, mono or stereo (interleaved L,R). Immutable once made,
// so sources and the mixer's device thread can share one through std::shared_ptr.
class AudioClip {
public:
    // Throws std::invalid_argument unless channels is 1 or 2, sampleRate > 0 and the
    // sample count is a whole number of frames.
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
    static std::shared_ptr<AudioClip> create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate);

    const std::string& name() const { return name_; }
    const std::vector<float>& samples() const { return samples_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int frames() const { return static_cast<int>(samples_.size()) / channels_; }
    // Seconds at pitch 1.
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    // One channel of one frame; a mono clip answers the same for both channels.
    float sample(int frame, int channel) const {
        return samples_[static_cast<size_t>(frame) * channels_ + (channels_ == 2 ? channel : 0)];
    }

private:
    std::string name_;
    std::vector<float> samples_;
    int channels_;
    int sampleRate_;
};

} // namespace engine
