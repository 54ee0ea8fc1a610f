#pragma once
#include <memory>
#include <string>

#include "engine/ui/Color.h"

struct ArenaData;

namespace engine {
class GameObject;
class Material;
class Transform;
} // namespace engine

// What a player sees of an arena over its colliders: textured ground and patches, walls of
// tyre stacks, concrete or sheet steel over the fence boxes, props that look like what they
// are, light masts. Adds renderers only (no collider, body or nav geometry), hides the plain
// boxes it covers, and is built only where something draws (textures cost CPU).
struct ArenaDressing {
    // Whether this process draws: a renderer is running.
    static bool wanted();
    // Dresses the arena built under `arena` (its Floor, Fence*, Prop* and Drum* children).
    static engine::GameObject& build(const ArenaData& a, engine::Transform& arena);
    // A textured material of a surface kind (ProceduralTexture names), made once per process
    // for each kind, seed and tint.
    static std::shared_ptr<engine::Material> material(const std::string& surface, uint32_t seed,
                                                      const engine::Color& tint = engine::Color::white(),
                                                      bool ragged = false);
};
