#pragma once
#include <memory>
#include <string>

#include "content/VehicleData.h"

namespace engine {
class GameObject;
class Material;
class MeshRenderer;
}

// Puts a vehicle's visual model (VehicleMeshBuilder's shared meshes) on objects: the match
// car, the showroom and the cut-scene all draw the same car.
struct VehicleModel {
    struct Body {
        engine::GameObject* shell = nullptr; // painted with the skin's material
        engine::MeshRenderer* taillights = nullptr;
    };
    // The shell, windows, lamps and trim under `parent`, the vehicle root's space moved by `at`.
    // standIn: the same objects and materials, each part a plain box of the body's size
    // instead of its generated mesh, for a model nothing draws (a headless showroom).
    static Body addBody(engine::GameObject& parent, const VehicleData& data, std::shared_ptr<engine::Material> paint,
                        const engine::Vector3& at = {}, bool standIn = false);
    // A wheel model centred on its hub at `local`: the tyre with its rims, one mesh.
    static engine::GameObject& addWheel(engine::GameObject& parent, const VehicleData& data, const std::string& name,
                                        const engine::Vector3& local);
    // The four wheels as one mesh under `parent`, at their hubs' resting
    // places in the root's space: for cars that never turn their wheels.
    static void addStillWheels(engine::GameObject& parent, const VehicleData& data, bool standIn = false);
    // How high the root stands above the floor when the car rests on its wheels.
    static float rootHeight(const VehicleData& data);
    // Chars every renderer under `root` (a burnt-out body): dark, matte, lamps out.
    static void burn(engine::GameObject& root);
};
