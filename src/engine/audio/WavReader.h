#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Reads RIFF/WAVE files of integer PCM (8, 16, 24 or 32 bits, mono or stereo) into clips.
// Anything else is refused with a reason instead of being guessed at: a file that is not
// RIFF/WAVE, a compressed or float format, a chunk that runs past the end of the file, no
// "fmt " before "data", or more than the size cap.
class WavReader {
public:
    static constexpr size_t kMaxFileBytes = 32u << 20; // a voice line is a few hundred KiB
    static constexpr int kMinSampleRate = 1000;
    static constexpr int kMaxSampleRate = 192000;

    // Null with `error` set when the file cannot be read or is refused.
    static std::shared_ptr<AudioClip> load(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<AudioClip> parse(const std::string& name, const std::vector<uint8_t>& bytes,
                                            std::string* error = nullptr);
};

} // namespace engine
