#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` around `center`, both in the object's local space.
class BoxCollider : public Collider {
    DERBY_COMPONENT(BoxCollider)
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    const Vector3& size() const { return size_; }
    void setSize(const Vector3& s);

private:
    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale, bool onBody) const override;
    Vector3 localCenter() const override { return center_; }
    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};

} // namespace engine
