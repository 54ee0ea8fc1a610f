#pragma once

namespace engine {
class Component;
}

// What vehicle health tells the running match: the player's health, the player's
// destruction and, in VS, a team-mate's or an opponent's. The match HUD implements it;
// health finds it once when it starts (only in the gameplay scene).
class MatchEvents {
public:
    enum class Side { TeamMate, Opponent };

    virtual void playerHealthChanged(float fraction) = 0;
    virtual void playerDestroyed() = 0;
    virtual void vsVehicleDestroyed(Side side) = 0;
    // The level the match was built with (the saved one, or 0 when it was out of range).
    virtual int matchLevel() const = 0;

    // The match HUD component of the running scene, or null when there is none.
    static engine::Component* findHud();
    // The events side of a component found by findHud(); null when it has none.
    static MatchEvents* of(engine::Component* hud);

protected:
    ~MatchEvents() = default;
};
