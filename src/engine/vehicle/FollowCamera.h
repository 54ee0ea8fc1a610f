#pragma once
#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"

namespace engine {

// On the camera: follows the target from behind and above (by the target's heading, so
// the view does not roll with the car), easing position and look. A line cast from the
// target's pivot to the wanted place pulls the camera in front of any wall it would sit in;
// the target's own layer is left out so the car never blocks its own camera. A CameraShake on
// the same object is added to the placed pose.
class FollowCamera : public Component {
    DERBY_COMPONENT(FollowCamera)
public:
    Ref<GameObject> target;
    float distance = 6;        // metres behind
    float height = 2.5f;       // metres above the target's origin
    float lookHeight = 1.0f;   // the pivot looked at, above the target's origin
    float positionDamping = 6; // per second: higher follows tighter
    float rotationDamping = 10;
    float wallOffset = 0.3f;   // metres kept in front of a hit wall
    LayerMask obstacleLayers = kAllLayers;
    bool ignoreTargetLayer = true;
    bool lookBack = false; // in front of the target, looking back at it

    // Where the camera would sit with no smoothing and no wall.
    Vector3 wantedPosition() const;
    Vector3 pivot() const;
    // Jumps to the wanted pose (after a respawn or a cut).
    void snap();

    void lateUpdate() override;

private:
    Vector3 pullIn(const Vector3& from, const Vector3& to) const;
    void place(const Vector3& pos, float lookBlend);
    bool placed_ = false;
    Vector3 free_{}; // the eased place before any wall pulled it in
    Quaternion rest_{}; // the eased look, before any camera shake
    bool shaken_ = false; // the pose placed last carries a shake
};

} // namespace engine
