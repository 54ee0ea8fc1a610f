/*
 * Dents move mesh vertices in place, while a copy of the undented vertices serves as the reference
 * for both the dent limit and the repair. The copies and the mesh list run in parallel by index. A
 * hit that passes the speed tests clears sleep, which lets a requested repair run from update
 * until the vertices are back near their copies.
 */
#include "game/vehicles/EnemyDamage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/BitMix.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshFilter.h"
#include "game/state/Tags.h"

using engine::Vector3;

namespace {
// The dent's roughness, drawn from a hash of the vertex and the hit rather than the match's
// random sequence: how many vertices a hit moves depends on the mesh, and a visual must
// never shift what the match draws next.
float hashed(uint32_t h) {
    h = engine::mixBits(h);
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff) * 2.0f - 1.0f;
}
Vector3 randomUnitVector(uint32_t key) {
    // Points outside the unit sphere are redrawn, since keeping the cube's corners would favour
    // diagonal directions; points near the centre are too short to normalise reliably.
    for (uint32_t tries = 0; tries < 16; ++tries) {
        const uint32_t k = key * 0x9e3779b9U + tries * 3;
        Vector3 v{hashed(k), hashed(k + 1), hashed(k + 2)};
        float m2 = v.sqrMagnitude();
        if (m2 > 1e-4f && m2 <= 1.0f) return v / std::sqrt(m2);
    }
    return Vector3::up();
}
} // namespace

EnemyDamage::EnemyDamage() {
    exposeField("sleep", [this] { return engine::Value(sleep); });
    exposeField("repairNow", [this] { return engine::Value(repairNow); });
    expose("set:repairNow", [this](const engine::Args& a) { repairNow = !a.empty() && a[0].asBool(); });
}

void EnemyDamage::start() {
    if (useDamage) setUpMeshes();
}

bool EnemyDamage::underWheel(const engine::Transform& t) const {
    for (const auto* wheel : {&FrontLeftWheelTransform, &FrontRightWheelTransform, &RearLeftWheelTransform,
                              &RearRightWheelTransform}) {
        const engine::GameObject* w = wheel->get();
        if (w && (&t == &w->transform() || t.isChildOf(w->transform()))) return true;
    }
    return false;
}

void EnemyDamage::setUpMeshes() {
    // A list filled beforehand is used as it stands; the wheel and Health exclusions apply only to
    // meshes gathered here.
    if (deformableMeshFilters.empty()) {
        for (engine::MeshFilter* mf : gameObject().getComponentsInChildren<engine::MeshFilter>()) {
            if (underWheel(mf->transform()) || mf->gameObject().compareTag(Tags::Health)) continue;
            deformableMeshFilters.emplace_back(mf);
        }
    }
    loadOriginalMeshData();
}

void EnemyDamage::loadOriginalMeshData() {
    originalMeshData.clear();
    for (auto& ref : deformableMeshFilters) {
        engine::MeshFilter* mf = ref.get();
        if (mf && mf->mesh) {
            // A mesh shared with other filters is copied first, so a dent stays on this vehicle.
            if (mf->mesh.use_count() > 1) mf->mesh = mf->mesh->clone();
            originalMeshData.push_back(mf->mesh->vertices);
        } else {
            // The empty entry keeps later indices aligned with the mesh list.
            originalMeshData.emplace_back();
        }
    }
}

void EnemyDamage::onCollisionEnter(const engine::Collision& collision) { dent(collision); }

void EnemyDamage::dent(const engine::Collision& collision) {
    if (collision.contactCount() == 0 || collision.relativeVelocity().magnitude() < minimumCollisionForce ||
        !useDamage)
        return;
    const Vector3 normal = collision.contact(0).normal;
    // The vertical part of a hit is discounted: a hit from straight above dents nothing.
    const Vector3 v = collision.relativeVelocity() * (1.0f - std::fabs(Vector3::dot(transform().up(), normal)));
    // c is 1 for a head-on hit and falls towards 0 for a scrape. With the default threshold of 5,
    // a speed of 12 at c = 0.5 counts as 6 and dents, while 8 counts as 4 and does not.
    const float c = std::fabs(Vector3::dot(normal, v.normalized()));
    if (v.magnitude() * c < minimumCollisionForce) return;

    sleep = false;
    ++hits_;
    localVector = transform().inverseTransformDirection(v) * (damageMultiplier / 50.0f);
    // The sizes differ if useDamage was off at start or the list has changed since; the vertices
    // as they are now then become the reference.
    if (originalMeshData.size() != deformableMeshFilters.size() || deformableMeshFilters.empty()) setUpMeshes();

    for (size_t i = 0; i < deformableMeshFilters.size(); ++i) {
        engine::MeshFilter* mf = deformableMeshFilters[i].get();
        if (!mf || !mf->mesh) continue;
        std::vector<Vector3>& verts = mf->mesh->vertices;
        const std::vector<Vector3>& original = originalMeshData[i];
        const size_t n = std::min(verts.size(), original.size());
        for (const engine::ContactPoint& contact : collision.contacts()) {
            const Vector3 p = mf->transform().inverseTransformPoint(contact.point);
            for (size_t j = 0; j < n; ++j) {
                const float d = (p - verts[j]).magnitude();
                if (d >= damageRadius) continue;
                // The push fades linearly with distance: 0.25 from the contact with a radius of
                // 0.5 gives half. The roughness does not fade, and its key changes with the hit
                // count and the vertex.
                verts[j] += rot * (localVector * ((damageRadius - d) / damageRadius) * c +
                                   randomUnitVector(hits_ * 7919u + static_cast<uint32_t>(j)) * (randomizeVertices / 500.0f));
                // Measured from the original shape and not per hit, so repeated hits cannot add up
                // past maximumDamage; zero or less lifts the limit.
                const Vector3 moved = verts[j] - original[j];
                if (maximumDamage > 0 && moved.magnitude() > maximumDamage)
                    verts[j] = original[j] + moved.normalized() * maximumDamage;
            }
        }
        // Shaded from the dented shape, so the dent shows in the light and not only at the edges.
        if (!mf->mesh->normals.empty()) mf->mesh->recalculateNormals();
        mf->mesh->recalculateBounds();
    }
}

void EnemyDamage::update() {
    if (!useDamage) return;
    // A request made while sleep is set is dropped; otherwise it stays until the repair step that
    // leaves sleep set.
    if (!sleep && repairNow) repair();
    if (sleep) repairNow = false;
}

void EnemyDamage::repair() {
    sleep = true;
    // Each frame closes this share of the remaining gap, 4% at 0.02 s, so a vertex only nears its
    // original and the distance threshold has to end the repair.
    const float step = 2.0f * engine::Time::deltaTime();
    for (size_t i = 0; i < deformableMeshFilters.size() && i < originalMeshData.size(); ++i) {
        engine::MeshFilter* mf = deformableMeshFilters[i].get();
        if (!mf || !mf->mesh) continue;
        std::vector<Vector3>& verts = mf->mesh->vertices;
        const std::vector<Vector3>& original = originalMeshData[i];
        const size_t n = std::min(verts.size(), original.size());
        for (size_t j = 0; j < n; ++j) {
            verts[j] += (original[j] - verts[j]) * step;
            if ((original[j] - verts[j]).magnitude() >= minimumVertDistanceForDamagedMesh) sleep = false;
        }
        mf->mesh->recalculateNormals();
        mf->mesh->recalculateBounds();
    }
}
