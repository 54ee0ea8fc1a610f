/*
 * Keeps a scene object's own state and passes what changed on to the Runtime. Tag, active flag and
 * component list are updated here first and reported afterwards, so the Runtime sees the new
 * values. Messages and name lookups walk the component list and pass over components that are
 * being destroyed.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"

namespace engine {

GameObject::GameObject(Runtime& rt, uint64_t id, std::string name)
    : runtime_(&rt), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject& GameObject::create(const std::string& name, Transform* parent) {
    return Runtime::get().createObject(name, parent);
}

void GameObject::setTag(const std::string& t) {
    if (t == tag_) return;
    std::string old = std::move(tag_);
    tag_ = t.empty() ? "Untagged" : t;
    runtime_->tagChanged(*this, old);
}

void GameObject::setActive(bool on) {
    if (on == activeSelf_) return;
    activeSelf_ = on;
    runtime_->activeChanged(*this);
}

void GameObject::hierarchyChanged(bool wasActiveInHierarchy) {
    (void)wasActiveInHierarchy;
    runtime_->activeChanged(*this);
}

void GameObject::attach(std::unique_ptr<Component> c, unsigned hooks) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Cached answers include "not found", which the new component may have just made wrong.
    lookups_.clear();
    runtime_->objectAttached(*this, ref, hooks);
}

Component* GameObject::getComponentByName(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroying_ && typeName == c->typeName()) return c.get();
    return nullptr;
}

int GameObject::sendMessage(const std::string& name, const Value& value) {
    int received = 0;
    Args args;
    if (!value.empty()) args.push_back(value);
    // Indexed with the size read each pass, because an operation may add components and reallocate
    // the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroying_ || !c.hasOperation(name)) continue;
        c.callOperation(name, args);
        ++received;
    }
    return received;
}

std::string GameObject::path() const {
    std::string p = name_;
    // Each ancestor goes in front: Gun under Arm under Body gives "Body/Arm/Gun".
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

} // namespace engine
