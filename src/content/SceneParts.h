#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

// A new object under `parent` at a local position: what every scene builder starts a part with.
inline engine::GameObject& child(engine::Transform& parent, const std::string& name, const engine::Vector3& local = {}) {
    engine::GameObject& o = engine::GameObject::create(name, &parent);
    o.transform().setLocalPosition(local);
    return o;
}

inline engine::GameObject& child(engine::GameObject& parent, const std::string& name, const engine::Vector3& local = {}) {
    return child(parent.transform(), name, local);
}
