/*
 * Dents meshes in world space and writes the result back in each mesh's own coordinates.
 * dentMeshes drops meshes that skipped excludes or that no contact reaches, gives a shared mesh
 * its own copy, then asks restOf for the recorded positions that cap the movement. The caller has
 * to keep the rests list between calls, because the cap over several impacts is measured from it.
 */
#include "engine/vehicle/internal/MeshDent.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"

namespace engine::vehicle {

namespace {

// Climbs from obj up to root, so listing one object also excludes what hangs below it. Root itself
// is still tested before the loop stops.
bool skipped(const GameObject& root, const GameObject& obj, const std::vector<const GameObject*>& skip) {
    for (const Transform* t = &obj.transform(); t; t = t->parent()) {
        if (std::find(skip.begin(), skip.end(), &t->gameObject()) != skip.end()) return true;
        if (&t->gameObject() == &root) break;
    }
    return false;
}

// The returned reference points into rests and holds only until the next call, which may erase or
// add entries.
DentRest& restOf(std::vector<DentRest>& rests, const std::shared_ptr<Mesh>& mesh) {
    std::erase_if(rests, [](const DentRest& r) { return r.mesh.expired(); });
    for (DentRest& r : rests)
        if (r.mesh.lock() == mesh) {
            if (r.vertices.size() != mesh->vertices.size()) r.vertices = mesh->vertices; // rebuilt elsewhere
            return r;
        }
    rests.push_back({mesh, mesh->vertices});
    return rests.back();
}

} // namespace

int dentMeshes(GameObject& root, std::span<const ContactPoint> contacts, const DentSettings& settings,
               const std::vector<const GameObject*>& skip, std::vector<DentRest>& rests) {
    if (contacts.empty() || !(settings.depth > 0) || !(settings.radius > 0)) return 0;
    int changed = 0;
    const float r2 = settings.radius * settings.radius;
    for (MeshFilter* mf : root.getComponentsInChildren<MeshFilter>()) {
        if (!mf->mesh || mf->mesh->vertices.empty() || skipped(root, mf->gameObject(), skip)) continue;
        const Transform& t = mf->transform();
        // Cheap test first: is any contact within reach of the mesh at all?
        bool near = false;
        for (const Vector3& v : mf->mesh->vertices) {
            Vector3 w = t.transformPoint(v);
            for (const ContactPoint& c : contacts) near = near || (w - c.point).sqrMagnitude() < r2;
            if (near) break;
        }
        if (!near) continue;
        // This must precede restOf, which looks the record up by mesh. The weak pointers in rests
        // do not raise use_count, so they cause no further copies.
        if (mf->mesh.use_count() > 1) mf->mesh = mf->mesh->clone(); // others keep the undented one
        Mesh& mesh = *mf->mesh;
        DentRest& rest = restOf(rests, mf->mesh);
        bool moved = false;
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            Vector3 w = t.transformPoint(mesh.vertices[k]);
            Vector3 push{};
            for (const ContactPoint& c : contacts) {
                float d2 = (w - c.point).sqrMagnitude();
                if (d2 >= r2) continue;
                // Linear falloff: depth 0.06 and radius 0.5 give 0.03 at a distance of 0.25.
                float amount = settings.depth * (1.0f - std::sqrt(d2) / settings.radius);
                // The strongest contact wins instead of the sum, so a cluster of contacts digs no
                // deeper than one.
                if (amount > push.magnitude()) push = c.normal * amount;
            }
            if (push.sqrMagnitude() <= 0) continue;
            Vector3 start = t.transformPoint(rest.vertices[k]);
            // The offset includes earlier dents: with maxOffset 0.12, a vertex already 0.10 out
            // and pushed 0.05 further the same way stops at 0.12.
            Vector3 offset = w + push - start;
            if (offset.magnitude() > settings.maxOffset) offset = offset.normalized() * settings.maxOffset;
            mesh.vertices[k] = t.inverseTransformPoint(start + offset);
            moved = true;
        }
        if (!moved) continue;
        if (!mesh.normals.empty()) mesh.recalculateNormals();
        mesh.recalculateBounds(); // marks the mesh changed
        ++changed;
    }
    return changed;
}

} // namespace engine::vehicle
