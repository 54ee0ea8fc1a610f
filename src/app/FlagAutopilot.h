#pragma once
#include <vector>

#include "engine/core/Engine.h"

class GamePlayHud;

// The autopilot's way of playing a Flag match, as a careful player would. It steers through
// the car's own AI (set to chase one route point that this moves), and chooses where that point
// is: a flag or a bundle it can reach first, a health pick-up when hurt, a power-up lying in
// the open, or else open ground away from the opponents (they ram whoever comes within 15 m).
// It keeps clear of the hazards, boosts on a clear run, raises a shield before a hit it cannot
// dodge, fires rockets at opponents in its sights, and drives on after a contact instead of
// backing off: a car that stands still takes five times the other's speed in damage.
class FlagAutopilot {
public:
    // Opponents come for the player within this distance.
    static constexpr float kChaseDistance = 15;

    // One decision; called every few frames while the match runs.
    void step(engine::Runtime& rt, GamePlayHud& hud, engine::GameObject& car);

    enum class Goal { None, Flag, Bundle, Health, PowerUp, Open };
    Goal goal() const { return goal_; }

private:
    struct Opponent {
        engine::Vector3 at;   // where it will be a moment from now
        engine::Vector3 now;
        engine::Vector3 velocity;
    };
    struct Hazard {
        engine::Vector3 at;
        float radius;
        bool kills; // a kill volume
        engine::Vector3 half{};                            // a kill volume's half size
        engine::Quaternion yaw = engine::Quaternion::identity(); // and its turn
    };

    void look(engine::Runtime& rt);
    bool hazardFree(const engine::Vector3& from, const engine::Vector3& to) const;
    // On the ground, from p to the nearest kill volume's area (0 inside).
    float killEdge(const engine::Vector3& p) const;
    bool nearHazard(const engine::Vector3& p, float margin) const;
    float nearestOpponent(const engine::Vector3& p) const;
    // How close any opponent comes to the straight way from `from` to `to`.
    float opponentsBeside(const engine::Vector3& from, const engine::Vector3& to) const;
    bool reachableFirst(const engine::Vector3& me, const engine::Vector3& target) const;
    engine::Vector3 openGround(engine::Runtime& rt, const engine::Vector3& me, const engine::Vector3& heading) const;
    engine::Vector3 detour(const engine::Vector3& me, const engine::Vector3& target) const;
    // speedCap: km/h, 0 for none.
    void drive(engine::Runtime& rt, engine::GameObject& car, const engine::Vector3& target, float speedCap);
    void powerUps(GamePlayHud& hud, engine::GameObject& car);

    std::vector<Opponent> opponents_;
    std::vector<Hazard> hazards_;
    std::vector<engine::Vector3> openPoints_; // the arena's route and flag places, away from hazards
    bool mapped_ = false;
    engine::Ref<engine::GameObject> routePoint_;
    Goal goal_ = Goal::None;
    engine::Vector3 openTarget_{};
    double openUntil_ = -1;
    double lastRocketAt_ = -1e9;
    double slowSince_ = -1;
    double reverseSince_ = -1;
    bool capped_ = false;
};
