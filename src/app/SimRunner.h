#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

class Application;

// `derby sim`: one match headless, from the saved keys or the flags given, to its end.
class SimRunner {
public:
    struct Options {
        std::optional<int> mode, level, vehicle, arena;
        std::optional<int> players; // Flag: the player and up to five opponents
        bool autopilot = false;
        bool watchIntro = false; // a level's intro plays to its end instead of being skipped
        double limitSeconds = 900; // game seconds; a match never runs past it
    };
    struct Result {
        std::string outcome; // "won", "lost" or "limit"
        double gameSeconds = 0;
        int kills = 0;
        int coins = 0;
        // Set when a saved key could not be written during the match (the store's reason).
        std::string error;
        std::string json;
    };

    // Runs the match on an initialised application and returns its result line.
    static Result run(Application& app, const Options& options);
    // A hash of every object's pose and every saved key: a change in determinism shows at once.
    static uint64_t stateHash(Application& app);
};
