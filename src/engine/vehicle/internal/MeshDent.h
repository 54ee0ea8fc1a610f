#pragma once
#include <span>
#include <vector>

#include "engine/physics/ContactPoint.h"
#include "engine/vehicle/internal/VehicleState.h"

namespace engine {
class GameObject;
}

namespace engine::vehicle {

struct DentSettings {
    float depth = 0;     // m at a contact point, fading to nothing at radius
    float radius = 0;    // m
    float maxOffset = 0; // m a vertex may move from where it started
};

// Pushes the vertices of the MeshFilter meshes under root that lie near the contacts along
// the contact normals (into the car), keeping each within maxOffset of its first recorded
// place. Objects in `skip` and their children are left alone (the wheels). A shared mesh is
// cloned before its first dent. Returns how many meshes changed.
int dentMeshes(GameObject& root, std::span<const ContactPoint> contacts, const DentSettings& settings,
               const std::vector<const GameObject*>& skip, std::vector<DentRest>& rests);

} // namespace engine::vehicle
