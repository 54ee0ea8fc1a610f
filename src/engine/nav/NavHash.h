#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace engine {

// FNV-1a, 64 bit, over explicit little-endian bytes: stable across runs and machines, so keys
// can be stored in cache files. Internal to the nav layer.
class NavHash {
public:
    void addBytes(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    void addU32(uint32_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        addBytes(b, 4);
    }
    void addU64(uint64_t v) {
        addU32(static_cast<uint32_t>(v));
        addU32(static_cast<uint32_t>(v >> 32));
    }
    void addInt(int v) { addU32(static_cast<uint32_t>(v)); }
    void addFloat(float f) {
        if (f == 0.0f) f = 0.0f; // -0 and +0 build the same mesh
        uint32_t u;
        std::memcpy(&u, &f, 4);
        addU32(u);
    }
    void addString(std::string_view s) {
        addU64(s.size());
        addBytes(s.data(), s.size());
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

} // namespace engine
