#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Vector3.h"

class JsonReader;
struct ArenaData;

// An arena's audience and ambience, the "audience" object of data/arenas/arenaN.json (fields
// and ranges in docs/CONTENT.md): stands with a painted crowd, cheering sprites, scrolling
// banners, spinning signs and the ambient sound group.
struct AudienceData {
    struct Stand {
        std::array<float, 2> position{}; // x/z of its front edge's middle, outside the fence
        float length = 20;               // along the fence
        int rows = 4;
    };
    struct Cheer {
        engine::Vector3 position;
        float size = 3;
        int frames = 4;
    };
    struct Banner {
        engine::Vector3 position;
        float heading = 0;
        std::array<float, 2> size{};
        std::array<float, 2> scroll{}; // texture offset change per second along u and v
    };
    struct Sign {
        engine::Vector3 position;
        float size = 3;
    };
    struct Ambient {
        std::string sound; // one of kSounds
        float volume = 0.5f;
    };

    std::vector<Stand> stands;
    int crowdFrames = 2;
    std::vector<std::array<float, 3>> crowdColors; // shirt colours of the painted crowd
    std::vector<Cheer> cheers;
    std::vector<Banner> banners;
    std::vector<Sign> signs;
    std::vector<Ambient> ambient;
    bool fpsText = false; // the diagnostic frame-rate text on the HUD

    static constexpr size_t kMaxStands = 32, kMaxCheers = 16, kMaxBanners = 16, kMaxSigns = 8, kMaxAmbient = 8;
    static constexpr size_t kMaxColors = 16;
    static constexpr int kMaxRows = 12, kMaxFrames = 8;
    static constexpr const char* kSounds[] = {"crowd", "wind", "crickets", "birds", "drone"};

    // Reads the arena's optional "audience" object (none: an arena without audience). Throws
    // JsonReader::Error naming the file and the field.
    static AudienceData read(const JsonReader& arena, const ArenaData& a);
};
