#pragma once
#include <string>

// The player's own choices for this machine: window, quality and volumes, kept between runs
// in settings-user.json in the data folder. Missing fields keep their defaults; values out
// of range are clamped with a warning; a file that is not valid JSON, or a field of the
// wrong type, is refused with the file and field named and changes nothing.
class Settings {
public:
    static constexpr const char* kFileName = "settings-user.json";

    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int quality = 2;            // 0 lowest .. 3 highest
    float masterVolume = 1.0f;  // 0..1
    float musicVolume = 0.8f;   // 0..1
    float effectsVolume = 1.0f; // 0..1

    static std::string pathIn(const std::string& dataDir);
    // No file: defaults and true (the first run).
    bool load(const std::string& dataDir, std::string* error);
    // Writes the whole file (to a temporary name, then renamed, so a crash leaves the old one).
    bool save(const std::string& dataDir, std::string* error) const;
    // From JSON text; `file` only names the source in messages.
    bool parse(const std::string& text, const std::string& file, std::string* error);
    std::string toJson() const;

    bool operator==(const Settings&) const = default;
};
