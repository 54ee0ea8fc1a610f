#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

// Holds the level's opponents that stay hidden while the level intro plays; the intro shows
// them when it ends or is skipped. Every object it holds is borrowed.
class waitforlanding : public engine::Component {
    DERBY_COMPONENT(waitforlanding)
public:
    float timeoflanding = 0; // kept for the scene; nothing reads it
    std::vector<engine::Ref<engine::GameObject>> EnemyArray;

    waitforlanding();
    void waitforlandingfunction();
};
