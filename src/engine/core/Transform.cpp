/*
 * Stores each pose relative to the parent and works out world values by walking up the parent
 * chain on every read. World setters convert back into the parent's space, store the local value
 * and take a new stamp through moved. setParent and setSiblingIndex keep the parent pointer and
 * the parent's ordered child list in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->transformPoint(localPosition_);
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    return parent_->rotation() * localRotation_;
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplies axis by axis and ignores rotation, so under a rotated parent with uneven scale it
    // is only an approximation.
    return Vector3::scale(parent_->lossyScale(), localScale_);
}

Vector3 Transform::transformPoint(const Vector3& local) const {
    Vector3 p = localRotation_ * Vector3::scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

Vector3 Transform::inverseTransformPoint(const Vector3& world) const {
    // Undoes transformPoint in reverse: the ancestors first, from the root down, then this
    // object's translation, rotation and scale.
    Vector3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vector3 d = localRotation_.inverse() * (p - localPosition_);
    // A zero scale has no inverse, so that axis gives 0 instead of infinity.
    auto safe = [](float s) { return std::abs(s) < 1e-9f ? 0.0f : 1.0f / s; };
    return {d.x * safe(localScale_.x), d.y * safe(localScale_.y), d.z * safe(localScale_.z)};
}

void Transform::setPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    moved();
}

void Transform::setRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
    moved();
}

void Transform::setPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::lookAt(const Vector3& worldTarget, const Vector3& up) {
    Vector3 d = worldTarget - position();
    // A target at the object's own position gives no direction, so the rotation stays.
    if (d.sqrMagnitude() > 1e-12f) setRotation(Quaternion::lookRotation(d, up));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // The world pose and the active state must be read before parent_ changes, since they may
    // depend on the old ancestors.
    Vector3 wp = position();
    Quaternion wr = rotation();
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    // The new stamp is needed even when the local pose is kept, because the new ancestors may
    // carry lower stamps than the old ones.
    moved();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        // Only position and rotation are restored; the local scale stays, so the world scale can
        // change with the new parent.
        setPosition(wp);
        setRotation(wr);
    }
    owner_->hierarchyChanged(wasActive);
}

Transform* Transform::getChild(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[static_cast<size_t>(i)];
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& c = parent_->children_;
    std::erase(c, this);
    // Clamped after the removal, so the size is the last valid place. Moving A to 2 in A, B, C
    // leaves B, C and then gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        // Without a slash, substr takes the whole rest. "a/b" looks for "a" among the children,
        // then "b" below it.
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name() == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& other) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

} // namespace engine
