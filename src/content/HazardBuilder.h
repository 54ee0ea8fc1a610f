#pragma once
#include "content/HazardData.h"

namespace engine {
class NavMeshGeometry;
class Transform;
} // namespace engine

// Builds an arena's hazards under `parent` ("Hazards"): what stands still goes into the nav
// mesh geometry as obstacles (turbine towers, hammer posts, cage posts, kill volumes); what
// moves (blades, hammers, spider legs, springs) does not, or the nav mesh would carry walls
// where the hazard only passes.
struct HazardBuilder {
    static void build(const HazardData& hazards, engine::Transform& parent, engine::NavMeshGeometry& geometry);
};
