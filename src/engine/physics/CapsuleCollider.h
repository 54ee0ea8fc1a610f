#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule around `center` along a local axis; height is end to end, caps included
// (a height below 2 * radius makes a sphere).
class CapsuleCollider : public Collider {
    DERBY_COMPONENT(CapsuleCollider)
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    Axis direction() const { return direction_; }
    void setDirection(Axis a);

private:
    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale, bool onBody) const override;
    Vector3 localCenter() const override { return center_; }
    Vector3 center_{};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    Axis direction_ = Axis::Y;
};

} // namespace engine
