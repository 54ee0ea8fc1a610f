#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// A sound as PCM float samples, mono or stereo (interleaved L,R). Immutable once made,
// so sources and the mixer's device thread can share one through std::shared_ptr.
// A clip may be made from a recipe: its length is known at once, its samples are worked out
// on first read (headless, nothing ever reads them).
class AudioClip {
public:
    using Recipe = std::function<std::vector<float>()>;

    // Throws std::invalid_argument unless channels is 1 or 2, sampleRate > 0 and the
    // sample count is a whole number of frames.
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
    // The recipe must give exactly frames * channels samples; it runs at most once.
    AudioClip(std::string name, int frames, int channels, int sampleRate, Recipe recipe);
    static std::shared_ptr<AudioClip> create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate);
    static std::shared_ptr<AudioClip> createLazy(std::string name, int frames, int channels, int sampleRate,
                                                 Recipe recipe);

    const std::string& name() const { return name_; }
    const std::vector<float>& samples() const {
        if (!ready_.load(std::memory_order_acquire)) make();
        return samples_;
    }
    // False while a recipe clip's samples have not been read yet.
    bool madeSamples() const { return ready_.load(std::memory_order_acquire); }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int frames() const { return frames_; }
    // Seconds at pitch 1.
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    // One channel of one frame; a mono clip answers the same for both channels.
    float sample(int frame, int channel) const {
        return samples()[static_cast<size_t>(frame) * channels_ + (channels_ == 2 ? channel : 0)];
    }

private:
    void validate() const;
    void make() const;

    std::string name_;
    mutable std::vector<float> samples_;
    int frames_;
    int channels_;
    int sampleRate_;
    mutable Recipe recipe_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> ready_{false};
};

} // namespace engine
