#pragma once

namespace engine {
class Collider;
}

// Who may take a pick-up: a collider whose object is tagged "Player", but not a Derby wreck
// (destroyed opponents carry the "Player" tag too).
struct PickupRules {
    static bool isPlayer(const engine::Collider& other);
};
