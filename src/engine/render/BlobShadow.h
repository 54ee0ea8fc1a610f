#pragma once
#include "engine/core/Component.h"

namespace engine {

// A soft dark ellipse on the ground under its object, drawn from quality 1 (the cheap stand-in
// for a real shadow, and a contact shade beside one). Every dynamic body with gravity gets one
// without asking (vehicles, loose props); this component sizes one by hand, puts one under
// anything else, or, disabled, takes it away. Nothing happens headless.
class BlobShadow : public Component {
    DERBY_COMPONENT(BlobShadow)
public:
    // Half sizes across (x) and along (z) the object, in metres; 0: from what it draws.
    float halfWidth = 0, halfLength = 0;
    float opacity = 0.6f; // darkness at the middle, 0..1
};

} // namespace engine
