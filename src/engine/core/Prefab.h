#pragma once
#include <functional>
#include <string>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class GameObject;

// A template: a name, its own pose and a build function that fills a fresh root object.
struct Prefab {
    std::string name;
    Vector3 position{};
    Quaternion rotation{};
    std::function<void(GameObject& root)> build;

    bool valid() const { return static_cast<bool>(build); }
};

// Builds a fresh object tree; awake and onEnable run once the build is complete.
GameObject& instantiate(const Prefab& prefab);
GameObject& instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation);

} // namespace engine
