#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere around `center`; the radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
    DERBY_COMPONENT(SphereCollider)
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);

private:
    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale, bool onBody) const override;
    Vector3 localCenter() const override { return center_; }
    Vector3 center_{};
    float radius_ = 0.5f;
};

} // namespace engine
