#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
} // namespace engine

// On a flat trigger area: whatever comes in is put at RespawnNode. A collider of a body moves
// its body, never the part alone, so a vehicle is carried whole.
class Respawn : public engine::Component {
    DERBY_COMPONENT(Respawn)
public:
    engine::Ref<engine::GameObject> RespawnNode;

    int respawns = 0; // reading for scripts and tests

    Respawn();

    void onTriggerEnter(engine::Collider& other) override;
};
