/*
 * Builds a clip either from samples given at once or from a recipe that runs on the first read.
 * Both constructors check their arguments through validate() and throw on bad ones. A clip given
 * its samples is ready when constructed; a recipe clip stays unready until samples() calls make(),
 * which fills samples_ and then sets ready_.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), frames_(0), channels_(channels), sampleRate_(sampleRate) {
    validate();
    // Relies on validate() having ruled out 0 channels, since it divides by them. With 2 channels,
    // 5 samples throw and 6 give 3 frames.
    if (samples_.size() % static_cast<size_t>(channels_) != 0)
        throw std::invalid_argument("AudioClip '" + name_ + "': samples are not whole stereo frames");
    frames_ = static_cast<int>(samples_.size()) / channels_;
    ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int frames, int channels, int sampleRate, Recipe recipe)
    : name_(std::move(name)), frames_(frames), channels_(channels), sampleRate_(sampleRate),
      recipe_(std::move(recipe)) {
    validate();
    if (frames_ < 0) throw std::invalid_argument("AudioClip '" + name_ + "': frame count must not be negative");
    if (!recipe_) throw std::invalid_argument("AudioClip '" + name_ + "': no recipe for its samples");
}

void AudioClip::validate() const {
    if (channels_ != 1 && channels_ != 2)
        throw std::invalid_argument("AudioClip '" + name_ + "': channels must be 1 or 2");
    if (sampleRate_ <= 0) throw std::invalid_argument("AudioClip '" + name_ + "': sample rate must be positive");
}

// Once, from whichever thread reads first (the device's, say); the rest wait for it.
void AudioClip::make() const {
    // If the recipe throws, call_once leaves the flag unset and the exception reaches the reader;
    // the next read runs the recipe again.
    std::call_once(once_, [this] {
        std::vector<float> s = recipe_();
        // A recipe that miscounts would make frames() lie; pad or cut to what was promised.
        s.resize(static_cast<size_t>(frames_) * channels_, 0.0f);
        samples_ = std::move(s);
        recipe_ = nullptr;
        // Set last: the release store pairs with the acquire load in samples(), so a thread that
        // sees true also sees the filled samples_.
        ready_.store(true, std::memory_order_release);
    });
}

std::shared_ptr<AudioClip> AudioClip::create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate) {
    return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::createLazy(std::string name, int frames, int channels, int sampleRate,
                                                 Recipe recipe) {
    return std::make_shared<AudioClip>(std::move(name), frames, channels, sampleRate, std::move(recipe));
}

} // namespace engine
