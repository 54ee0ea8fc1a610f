/*
 * Checks the WAV reader on byte buffers built in memory and on files on disk. Wav holds the header
 * fields and sample bytes of a valid file, and bytes() lays them out as a 44-byte header followed
 * by the data. A test either changes a field before that call or patches the finished bytes at
 * fixed offsets, so those offsets hold only while bytes() keeps its layout. parse must then give a
 * clip, or null with a reason in the error string; load adds the refusals that concern the file
 * itself.
 */
#include "engine/audio/WavReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

using engine::WavReader;

namespace {

// Overwrites two bytes in place, low byte first as RIFF stores them; both must already exist,
// since b is not grown. The value 7 becomes 07 00.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = v & 0xff;
    b[at + 1] = v >> 8;
}
// Same order over four bytes: 1000 is 0x3E8 and is written as E8 03 00 00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A well-formed file: RIFF, "fmt " of 16 bytes, then "data" holding `data`.
struct Wav {
    uint16_t format = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    std::vector<uint8_t> data = {0x00, 0x40, 0x00, 0xC0}; // 0.5, -0.5 at 16 bits

    // Nothing is validated here, so a bad field goes into the header as it stands, while the sizes
    // still follow from the data.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b;
        b.reserve(44 + data.size());
        auto tag = [&](const char* four) {
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(four[i]));
        };
        auto u16 = [&](uint32_t v) {
            b.push_back(v & 0xff);
            b.push_back((v >> 8) & 0xff);
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xffff);
            u16(v >> 16);
        };
        tag("RIFF");
        // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
        // for the data header make 36. The default 4 data bytes give 40 in a 48-byte file.
        u32(static_cast<uint32_t>(36 + data.size()));
        tag("WAVE");
        tag("fmt ");
        u32(16);
        u16(format);
        u16(channels);
        u32(rate);
        // Bytes per second, then bytes per frame: the defaults give 22050 * 1 * 16 / 8 = 44100 and
        // 2. Both follow channels and bits, so changing either keeps the header consistent.
        u32(rate * channels * bits / 8);
        u16(channels * bits / 8);
        u16(bits);
        tag("data");
        u32(static_cast<uint32_t>(data.size()));
        // No pad byte follows data of odd length, so the 3-byte and 5-byte cases reach the reader
        // unpadded.
        for (uint8_t v : data) b.push_back(v);
        return b;
    }
};

// Full scale is 1.0. 8-bit samples are unsigned around 128, so 0xC0 gives (192 - 128) / 128 = 0.5;
// wider ones are signed and low byte first, so 00 40 is 16384 / 32768 = 0.5. The largest 16-bit
// value stays just below 1.
TEST(WavReaderTest, ReadsIntegerPcmOfEveryWidth) {
    struct Case {
        uint16_t bits, channels;
        std::vector<uint8_t> data;
        std::vector<float> want;
    } cases[] = {
        {8, 1, {0x80, 0xC0, 0x00}, {0.0f, 0.5f, -1.0f}},
        {16, 1, {0x00, 0x40, 0x00, 0xC0}, {0.5f, -0.5f}},
        {16, 2, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}, {0.5f, -0.5f, 32767 / 32768.0f, -1.0f}},
        {24, 1, {0x00, 0x00, 0x40}, {0.5f}},
        {32, 1, {0x00, 0x00, 0x00, 0xC0}, {-0.5f}},
    };
    for (const Case& c : cases) {
        Wav w;
        w.bits = c.bits;
        w.channels = c.channels;
        w.data = c.data;
        std::string error;
        auto clip = WavReader::parse("Line", w.bytes(), &error);
        ASSERT_NE(clip, nullptr) << c.bits << " bits: " << error;
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), 22050);
        // samples() counts single values, not frames: the stereo case has two frames and four
        // values. The size is asserted because the loop below indexes by want.
        ASSERT_EQ(clip->samples().size(), c.want.size()) << c.bits << " bits";
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_FLOAT_EQ(clip->samples()[i], c.want[i]) << c.bits << " bits, " << i;
    }
}

// Chunks it does not know are skipped (with their pad byte); an overstated RIFF size is
// tolerated, a torn last frame dropped.
TEST(WavReaderTest, SkipsOtherChunksAndDropsATornFrame) {
    Wav w;
    w.data = {0x00, 0x40, 0x00, 0xC0, 0x11}; // two samples and one stray byte
    std::vector<uint8_t> b = w.bytes();
    // The size field says 3, but the chunk takes 4 bytes of payload with its pad. A reader that
    // forgot the pad would look for the next tag one byte early.
    const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the format chunk, so the extra chunk lands just before "data".
    b.insert(b.begin() + 36, list.begin(), list.end());
    put32(b, 4, 0xFFFFFFF0u);
    std::string error;
    auto clip = WavReader::parse("Line", b, &error);
    ASSERT_NE(clip, nullptr) << error;
    // Five bytes at 2 bytes a frame make two whole frames.
    EXPECT_EQ(clip->frames(), 2);
}

TEST(WavReaderTest, RefusesBadHeadersWithAReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The change runs before bytes(), so derived fields follow it: six channels also give a block
    // size of 12, and the channel count is what gets refused.
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w.bytes();
    };
    std::vector<uint8_t> good = Wav{}.bytes();
    auto patched = [&](size_t at, const char* four) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], four, 4);
        return b;
    };
    std::vector<uint8_t> overrun = good;
    put32(overrun, 40, 1000); // the data chunk claims more than the file holds
    std::vector<uint8_t> hugeChunk = good;
    // Offset 16 is the format chunk's size. In 32 bits, 20 + 0xFFFFFFFF comes to 19, which would
    // pass a plain end-of-file check.
    put32(hugeChunk, 16, 0xFFFFFFFFu); // the size would wrap a 32-bit sum
    std::vector<uint8_t> badAlign = good;
    // Offset 32 is the block size, which is 2 for 16-bit mono.
    put16(badAlign, 32, 7);
    std::vector<uint8_t> dataFirst = good;
    // Renames the format chunk, so a data chunk turns up before any format is known.
    std::memcpy(&dataFirst[12], "data", 4);
    // Each reason is a fragment of the expected message. The last two cases cut the file after the
    // format chunk (36 bytes) and after "WAVE" (12 bytes).
    const std::vector<Case> cases = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"too short", {'R', 'I', 'F', 'F'}, "not a RIFF/WAVE"},
        {"not RIFF", patched(0, "RIFX"), "not a RIFF/WAVE"},
        {"not WAVE", patched(8, "AVI "), "not a RIFF/WAVE"},
        {"float samples", with([](Wav& w) { w.format = 3; }), "not integer PCM"},
        {"compressed", with([](Wav& w) { w.format = 0xFFFE; }), "not integer PCM"},
        {"no channels", with([](Wav& w) { w.channels = 0; }), "channels"},
        {"six channels", with([](Wav& w) { w.channels = 6; }), "channels"},
        {"12 bits", with([](Wav& w) { w.bits = 12; }), "bits"},
        {"rate 0", with([](Wav& w) { w.rate = 0; }), "sample rate"},
        {"rate too high", with([](Wav& w) { w.rate = 1000000; }), "sample rate"},
        {"block size", badAlign, "block size"},
        {"data overruns the file", overrun, "past the end"},
        {"chunk size wraps", hugeChunk, "past the end"},
        {"data before fmt", dataFirst, "before its format"},
        {"no samples", with([](Wav& w) { w.data.clear(); }), "no samples"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
        {"no fmt", std::vector<uint8_t>(good.begin(), good.begin() + 12), "no format chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(WavReader::parse("Line", c.bytes, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WavReaderTest, LoadRefusesMissingAndOversizedFilesBeforeReadingThem) {
    support::TempDir dir;
    std::string error;
    EXPECT_EQ(WavReader::load((dir.path / "none.wav").string(), &error), nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    const auto big = dir.path / "big.wav";
    { std::ofstream(big) << "RIFF"; }
    // Grows the file past the limit by one byte, the smallest size that must be refused.
    std::filesystem::resize_file(big, WavReader::kMaxFileBytes + 1);
    EXPECT_EQ(WavReader::load(big.string(), &error), nullptr);
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    const auto good = dir.path / "Fight.wav";
    {
        const auto b = Wav{}.bytes();
        // Binary mode keeps the bytes untranslated, and the temporary stream closes at the end of
        // the statement, before load opens the file.
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    auto clip = WavReader::load(good.string(), &error);
    ASSERT_NE(clip, nullptr) << error;
    // The clip is named after the file, without directory or extension.
    EXPECT_EQ(clip->name(), "Fight");
}

// The voice lines the build speaks are files this reader takes.
TEST(WavReaderTest, ReadsTheBuildsVoiceLines) {
    for (const char* name : {"DeathMatch", "Fight", "LetsFight"}) {
        std::string error;
        auto clip = WavReader::load(std::string(DERBY_VOICE_DIR) + "/" + name + ".wav", &error);
        ASSERT_NE(clip, nullptr) << error;
        // The two bounds catch a clip that loads but comes out nearly empty or far too long.
        EXPECT_GT(clip->length(), 0.3) << name;
        EXPECT_LT(clip->length(), 2.0) << name;
    }
}

} // namespace
