/*
 * Creates a root object from a prefab and fills it inside the Runtime's build call.
 */
#include "engine/core/Prefab.h"

#include "engine/core/Runtime.h"

namespace engine {

GameObject& instantiate(const Prefab& prefab) { return instantiate(prefab, prefab.position, prefab.rotation); }

GameObject& instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation) {
    Runtime& rt = Runtime::get();
    GameObject* root = nullptr;
    rt.build([&] {
        root = &rt.createObject(prefab.name);
        // The pose is set before the build function runs, so that function can already read it.
        root->transform().setPositionAndRotation(position, rotation);
        if (prefab.build) prefab.build(*root);
    });
    return *root;
}

} // namespace engine
