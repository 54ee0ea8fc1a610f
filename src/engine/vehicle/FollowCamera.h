#pragma once
#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "engine/physics/LayerMask.h"

namespace engine {

class Rigidbody;

// On the camera: follows the target from behind and above (by the target's heading, so
// the view does not roll with the car), easing position and look.
//
// The camera never sees through a wall or into a vehicle: a sphere as wide as its near plane
// is swept from just over the target's roof to the wanted place, against everything solid in
// obstacleLayers but the target's own body (other cars included). A wall between the car and
// the camera keeps it on the car's side (never over the top to look back in); a close obstacle
// swings the boom up so the camera looks down over the roof rather than sitting on it; whatever
// still blocks pulls the camera in at once, and it eases back out once clear. The queries add no
// body and draw no random number, so the simulation runs the same with or without a camera.
// A CameraShake on the same object is added to the placed pose.
class FollowCamera : public Component {
    DERBY_COMPONENT(FollowCamera)
public:
    Ref<GameObject> target;
    float distance = 6;        // metres behind
    float height = 2.5f;       // metres above the target's origin
    float lookHeight = 1.0f;   // the pivot looked at, above the target's origin
    float positionDamping = 6; // per second: higher follows tighter
    float rotationDamping = 10;
    float wallOffset = 0.3f;   // metres kept from any surface, at least the near plane's reach
    float maxLift = 55;        // degrees the boom may swing up over an obstacle close behind
    float liftDamping = 5;     // per second
    float pullOutDamping = 3;  // per second, easing back out once a wall is gone
    LayerMask obstacleLayers = kAllLayers;
    bool lookBack = false; // in front of the target, looking back at it
    // Walls and cars are only kept out of a camera that is drawn (a RenderSystem runs);
    // true: always, for tests and tools that read the pose without drawing it.
    bool alwaysClear = false;

    // Where the camera would sit with no smoothing and no wall.
    Vector3 wantedPosition() const;
    Vector3 pivot() const;
    // The point looked at from `from`: the pivot, or past it when pulled in close.
    Vector3 lookAt(const Vector3& from) const;
    // The radius of the swept sphere: the near plane's corners plus wallOffset's margin.
    float clearance() const;
    // Jumps to the wanted pose (after a respawn or a cut).
    void snap();

    void lateUpdate() override;

private:
    struct Query;
    Query query() const;
    Vector3 castOrigin(const Query& q) const;
    // How far along from→to (0..1) the sphere gets before touching anything.
    float reach(const Query& q, const Vector3& from, const Vector3& to) const;
    // The boom from the cast origin toward `wanted`, swung up by `lift` degrees.
    static Vector3 swing(const Vector3& boom, float lift);
    float wantedLift(const Query& q, const Vector3& origin, const Vector3& boom) const;
    Vector3 keepInside(const Query& q, const Vector3& wanted) const;
    Vector3 sighted(const Query& q, const Vector3& lens) const;
    Vector3 clearPlace(const Query& q, const Vector3& wanted, float kLift, float kOut);
    void place(const Query& q, const Vector3& pos, float lookBlend);
    bool clearing() const;
    bool placed_ = false;
    Vector3 free_{}; // the eased place before any wall pulled it in
    float lift_ = 0;  // degrees the boom is swung up, eased
    float short_ = 0; // metres the camera sits short of the wanted place: snaps up, eases down
    Quaternion rest_{}; // the eased look, before any camera shake
    bool shaken_ = false; // the pose placed last carries a shake
};

} // namespace engine
