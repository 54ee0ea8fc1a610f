#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Software mixer of the playing sounds into interleaved stereo floats. Knows no device:
// the AudioSystem sets the voices each frame on the main thread, and a device callback may
// call render on its own thread (both lock).
class AudioMixer {
public:
    // One sound to mix: a clip from a position, at a pitch, with a gain per channel.
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0; // seconds into the clip
        float pitch = 1;
        bool loop = false;
        float gainLeft = 1;
        float gainRight = 1;
    };

    // Replaces what plays. render continues each voice from its position until the next set,
    // so a device keeps sounding between game frames.
    void setVoices(std::vector<Voice> voices);
    void clear();
    size_t voiceCount() const;

    // Writes frames * 2 floats (L, R) to stereoOut: the sum of the voices resampled to
    // sampleRate, clipped to [-1, 1]; silence (zeros) when nothing plays. Voices that reach
    // their clip's end without looping are dropped.
    void render(float* stereoOut, int frames, int sampleRate);

private:
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
};

} // namespace engine
