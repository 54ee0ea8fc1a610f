/*
 * Mixes the voices handed over by setVoices into a stereo buffer, one voice after another, each
 * adding to what is already there. A voice's position carries over from one render to the next
 * until setVoices replaces the whole list. One mutex guards the list, so a set waits while a block
 * is being mixed.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixer::setVoices(std::vector<Voice> voices) {
    std::lock_guard lock(mutex_);
    voices_ = std::move(voices);
}

void AudioMixer::clear() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

size_t AudioMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void AudioMixer::render(float* stereoOut, int frames, int sampleRate) {
    if (!stereoOut || frames <= 0) return;
    std::fill(stereoOut, stereoOut + static_cast<size_t>(frames) * 2, 0.0f);
    if (sampleRate <= 0) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const AudioClip* c = v.clip.get();
        if (!c || c->frames() == 0) {
            v.clip.reset();
            continue;
        }
        const int n = c->frames();
        const double len = c->length();
        // Clip seconds per output frame, whatever the clip's own rate: pitch 2 at 48000 Hz gives
        // 1/24000.
        const double step = std::max(v.pitch, 0.0f) / static_cast<double>(sampleRate);
        double pos = v.position;
        for (int k = 0; k < frames; ++k) {
            if (pos >= len) {
                if (!v.loop) {
                    v.clip.reset();
                    break;
                }
                pos = std::fmod(pos, len);
            }
            // Linear interpolation between neighbouring frames of the clip.
            double f = pos * c->sampleRate();
            int i0 = std::min(static_cast<int>(f), n - 1);
            // Past the last frame a loop blends towards frame 0, so the seam is interpolated too;
            // otherwise the last frame is held.
            int i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
            float t = static_cast<float>(f - i0);
            float l = c->sample(i0, 0) + (c->sample(i1, 0) - c->sample(i0, 0)) * t;
            float r = c->sample(i0, 1) + (c->sample(i1, 1) - c->sample(i0, 1)) * t;
            stereoOut[2 * k] += l * v.gainLeft;
            stereoOut[2 * k + 1] += r * v.gainRight;
            pos += step;
        }
        v.position = pos;
    }
    // A reset clip pointer marks a finished voice; erasing waits until the loop over voices_ is
    // done.
    std::erase_if(voices_, [](const Voice& v) { return !v.clip; });
    for (int i = 0; i < frames * 2; ++i) stereoOut[i] = std::clamp(stereoOut[i], -1.0f, 1.0f);
}

} // namespace engine
