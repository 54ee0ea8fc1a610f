#pragma once
#include "engine/core/Component.h"

namespace engine {

// Where 3D sounds are heard from (the camera carries one): its position sets the distance,
// its right axis the panning. The first active, enabled listener counts; with none, sounds
// are heard from the origin facing +Z.
class AudioListener : public Component {
    DERBY_COMPONENT(AudioListener)
};

} // namespace engine
