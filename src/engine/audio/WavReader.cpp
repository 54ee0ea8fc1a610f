/*
 * Decodes integer PCM WAV data into float clips. Loading checks the file size, reads the whole
 * file and passes the bytes to parse, which walks the chunks after the 12-byte header. The format
 * chunk sets the channels, width and rate that the data chunk is decoded with, and the first data
 * chunk ends the walk. Refusals share a helper that stores the reason and returns null.
 */
#include "engine/audio/WavReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
// Bytes 44 AC 00 00 (hex) read as 44100.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::shared_ptr<AudioClip> refuse(std::string* error, const std::string& name, const std::string& why) {
    if (error) *error = "WAV '" + name + "': " + why;
    return nullptr;
}

// One sample of `bytes` width, little-endian signed (8 bits: unsigned), to [-1, 1).
float sampleAt(const uint8_t* p, int bytes) {
    switch (bytes) {
    // Unsigned 8-bit audio rests at 128: 0 gives -1, 128 gives 0 and 192 gives 0.5.
    case 1: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 2: return static_cast<int16_t>(u16(p)) / 32768.0f;
    case 3: {
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        // Extends the sign of a 24-bit value: 0xFFFFFF becomes -1 and 0x800000 becomes -8388608.
        if (v & 0x800000) v -= 0x1000000;
        return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(u32(p)) / 2147483648.0);
    }
}

} // namespace

std::shared_ptr<AudioClip> WavReader::parse(const std::string& name, const std::vector<uint8_t>& bytes,
                                            std::string* error) {
    if (bytes.size() > kMaxFileBytes) return refuse(error, name, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return refuse(error, name, "not a RIFF/WAVE file");
    // The RIFF size may overstate (writers that stream); chunks are checked against the file.
    size_t pos = 12;
    int channels = 0, rate = 0, width = 0;
    bool haveFormat = false;
    // A chunk header takes 8 bytes; a shorter tail is ignored.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* h = bytes.data() + pos;
        const uint32_t size = u32(h + 4);
        pos += 8;
        // Compared by subtraction because pos cannot exceed the file size here, while adding size
        // to pos could wrap where size_t is 32 bits. Later reads of the body rely on this check.
        if (size > bytes.size() - pos) return refuse(error, name, "a chunk runs past the end of the file");
        const uint8_t* body = bytes.data() + pos;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            // The fields read below end at byte 16. Longer format chunks are accepted and their
            // extra bytes skipped.
            if (size < 16) return refuse(error, name, "its format chunk is too short");
            const uint16_t format = u16(body);
            channels = u16(body + 2);
            const uint32_t sampleRate = u32(body + 4);
            const uint16_t blockAlign = u16(body + 12);
            const uint16_t bits = u16(body + 14);
            if (format != 1) return refuse(error, name, "format " + std::to_string(format) + " is not integer PCM");
            if (channels != 1 && channels != 2) return refuse(error, name, std::to_string(channels) + " channels");
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return refuse(error, name, std::to_string(bits) + " bits a sample");
            // The upper limit also keeps the cast to int in range.
            if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate)
                return refuse(error, name, "sample rate " + std::to_string(sampleRate));
            width = bits / 8;
            // 16-bit stereo must state 2 * 2 = 4 bytes a frame. Sample offsets below assume this
            // tight packing.
            if (blockAlign != channels * width) return refuse(error, name, "its block size does not match its samples");
            rate = static_cast<int>(sampleRate);
            haveFormat = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            // Past this check channels and width are nonzero, so the frame division is valid.
            if (!haveFormat) return refuse(error, name, "data comes before its format");
            const size_t frame = static_cast<size_t>(channels) * width;
            // Ten bytes of 16-bit stereo hold 10 / 4 = 2 frames, giving 4 interleaved samples.
            const size_t frames = size / frame; // a torn last frame is dropped
            if (frames == 0) return refuse(error, name, "no samples");
            std::vector<float> samples(frames * channels);
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = sampleAt(body + i * width, width);
            return AudioClip::create(name, std::move(samples), channels, rate);
        }
        // A 5-byte chunk advances 6. If the last pad byte is absent, pos lands past the end and
        // the loop stops.
        pos += size + (size & 1); // chunks are padded to even sizes
    }
    return refuse(error, name, haveFormat ? "no data chunk" : "no format chunk");
}

std::shared_ptr<AudioClip> WavReader::load(const std::string& path, std::string* error) {
    const std::string name = std::filesystem::path(path).stem().string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return refuse(error, path, "cannot be read: " + ec.message());
    // Checked before allocating the buffer; parse repeats it for callers that pass bytes directly.
    if (size > kMaxFileBytes) return refuse(error, path, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return refuse(error, path, "cannot be read");
    // Collected locally because parse knows only the file's stem; the full path is added for the
    // caller.
    std::string why;
    auto clip = parse(name, bytes, &why);
    if (!clip && error) *error = why + " (" + path + ")";
    return clip;
}

} // namespace engine
