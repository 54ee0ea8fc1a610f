#pragma once

namespace engine {

// Whether a physics query sees trigger colliders. As in the game's original engine, they do by default.
enum class QueryTriggers { Collide, Ignore };

} // namespace engine
