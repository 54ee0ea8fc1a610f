#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

// What `derby sim` watches while a match runs, for the sweep over every level: how long each
// vehicle sat still while alive, whether its AI was switched off or kept a wreck as its target,
// how far it got, and the first vehicle whose pose or speed went NaN. It only reads; the match plays as without it.
class MatchWatch {
public:
    // Below this a live car counts as standing still.
    static constexpr float kIdleSpeed = 0.5f; // m/s

    struct Vehicle {
        engine::Ref<engine::GameObject> car;
        std::string name;
        enum class Side { Opponent, Mate, Player } side = Side::Opponent; // Mate: a VS team-mate
        double firstSeen = 0;    // game seconds from the match's start
        double lastSample = 0;
        engine::Vector3 spawn{}; // where it was first seen
        float farthest = 0;      // metres, on the ground, from there
        engine::Vector3 last{};  // where it was last seen alive
        bool idling = false;     // standing still now, for idleRun seconds since idleRunFrom
        double idleRun = 0;
        double idleRunFrom = 0;
        double longestIdle = 0;  // the longest stretch so far
        double longestIdleFrom = 0;
        std::optional<double> aiOffAt; // first seen alive with its AI switched off
        // Its AI's target a destroyed (hidden) vehicle: it drives at a wreck nobody sees.
        bool chasing = false;
        double chaseRun = 0, chaseRunFrom = 0;
        double longestWreckChase = 0, longestWreckChaseFrom = 0;
        bool destroyed = false; // was destroyed at some time
        std::optional<double> destroyedAt; // the first time
    };
    struct NanSeen {
        std::string object;
        double at = 0;
    };

    // One look at every vehicle, `now` game seconds into the match. While `counting` is false
    // (the wave change plays, nobody has controls) standing still neither counts nor ends a stretch.
    void sample(engine::Runtime& rt, double now, bool counting);

    const std::vector<Vehicle>& vehicles() const { return vehicles_; }
    const std::optional<NanSeen>& nan() const { return nan_; }

private:
    void gather(engine::Runtime& rt, const char* tag, Vehicle::Side side, double now);
    void checkFinite(engine::GameObject& car, double now);

    std::vector<Vehicle> vehicles_;
    std::optional<NanSeen> nan_;
};
