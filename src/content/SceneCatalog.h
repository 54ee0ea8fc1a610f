#pragma once

namespace engine {
class Runtime;
}

// Builds the game's scenes: "Startup", "MainMenu", "Loading", "GamePlayNew".
struct SceneCatalog {
    static constexpr const char* Startup = "Startup";
    static void registerAll(engine::Runtime& rt);
};
