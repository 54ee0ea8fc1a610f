#pragma once
#include <map>
#include <string>

// The player's own choices for this machine: window, quality and volumes, kept between runs
// in settings-user.json in the data folder. Missing fields keep their defaults; values out
// of range are clamped with a warning; a field of the wrong type keeps its default with a
// warning naming the file and field, and the others are still taken. Fields this version
// does not know, and refused values, are kept as written and saved back unchanged. Only a
// file that is not a JSON object is refused whole; it is then never written over.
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
    // "auto", "always" or "never" once the player chose in the game; empty: as settings.json says.
    std::string touchControls;

    static std::string pathIn(const std::string& dataDir);
    // No file: defaults and true (the first run).
    bool load(const std::string& dataDir, std::string* error);
    // Writes the whole file: a temporary file, synced, then renamed over the old one, so a
    // crash or a full disk leaves the old file whole. Refuses after a load that failed, so
    // the player's unreadable file is left for them to mend.
    bool save(const std::string& dataDir, std::string* error) const;
    // From JSON text; `file` only names the source in messages.
    bool parse(const std::string& text, const std::string& file, std::string* error);
    std::string toJson() const;

    // The values and the kept fields; not how the last load went.
    bool operator==(const Settings& o) const;

private:
    // Field name to its JSON text, as read: unknown fields and refused values.
    std::map<std::string, std::string> kept_;
    bool loadRefused_ = false;
};
