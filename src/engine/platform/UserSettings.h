#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

// The player's machine settings as the game sees them: values to show and change, and the
// application's ways to apply and keep them. The application installs the values it loaded
// and its callbacks; the game never sees how or where they are stored. Without an
// application (tests) the values are defaults and apply and save do nothing.
class UserSettings {
public:
    struct Values {
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        int quality = 2;            // 0 lowest .. 3 highest
        float masterVolume = 1.0f;  // 0..1
        float musicVolume = 0.8f;   // 0..1
        float effectsVolume = 1.0f; // 0..1
        std::string touchControls;  // "auto", "always", "never"; empty: as the game's settings say
        bool operator==(const Values&) const = default;
    };
    using ApplyFn = std::function<void(const Values&)>;
    using SaveFn = std::function<bool(const Values&, std::string* error)>;

    static Values& values();
    // The application's: where the values go when they change. Several apply hooks may be
    // added (the sound by the application, the window by the window).
    static void install(const Values& values, SaveFn save, std::string bindingsPath);
    static void addApplyHook(ApplyFn apply);
    static bool installed();
    // Back to defaults with nothing installed (tests, and the application going away).
    static void reset();

    // Hands the values to every apply hook.
    static void apply();
    // Keeps the values; false with a reason (a file that could not be read is left alone).
    static bool save(std::string* error);
    // bindings.json of the data folder; empty when nothing is installed.
    static const std::string& bindingsPath();
};

} // namespace engine
