#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {
class Collider;
}

namespace engine::bullet {

// A collider's identity in contact pairs while it is attached. Owned by the world and kept
// (marked dead) until the next step's pairs were compared, so a pair never reads freed memory.
struct ColliderSlot {
    uint32_t id = 0;
    bool alive = true;
    Collider* collider = nullptr;
    size_t index = 0; // in the world's live list
};

} // namespace engine::bullet
