#pragma once
#include <vector>

#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Runtime;
} // namespace engine

// An arena with computer-driven vehicles and nothing else: for soak runs, benchmarks and
// AI-vs-AI matches. The first vehicle carries the "Player" tag and hunts the others, which
// hunt it; every third opponent patrols the route instead. Armed, every car carries a gun
// that fires on its own (the first at the others, the others at the first) and every second
// opponent a missile launcher.
struct ArenaSandbox {
    // Health of an invulnerable car: more than five minutes of any fire takes, and still exact
    // enough that every hit shows in it.
    static constexpr float kInvulnerableHealth = 1e6f;
    struct Options {
        int arena = 0;
        int vehicles = 8;
        bool invulnerable = false; // kInvulnerableHealth: nobody is destroyed
        bool withNav = true;
        bool armed = false; // off: the physics benchmark's cars stay as they were
    };
    // Adds the physics and nav systems when missing, then builds into the current scene.
    static std::vector<engine::Ref<engine::GameObject>> build(engine::Runtime& rt, const Options& options);
};
