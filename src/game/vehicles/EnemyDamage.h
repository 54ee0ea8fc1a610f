#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace engine {
class GameObject;
class MeshFilter;
class Transform;
class Collision;
} // namespace engine

// Dents a vehicle's meshes where it is hit and, on request, pulls them back into shape.
// Disabling it stops only the repair: contact hooks still run, so a wreck keeps denting.
class EnemyDamage : public engine::Component {
    DERBY_COMPONENT(EnemyDamage)
public:
    bool useDamage = false;
    std::vector<engine::Ref<engine::MeshFilter>> deformableMeshFilters;
    // The wheels' objects (their transforms): meshes on or under them never deform.
    engine::Ref<engine::GameObject> FrontLeftWheelTransform, FrontRightWheelTransform, RearLeftWheelTransform,
        RearRightWheelTransform;
    float minimumVertDistanceForDamagedMesh = 0.002f;
    float minimumCollisionForce = 5;
    engine::Vector3 localVector{};
    float damageMultiplier = 1;
    float damageRadius = 0.5f;
    float randomizeVertices = 1;
    float maximumDamage = 0.5f;
    engine::Quaternion rot = engine::Quaternion::identity();
    std::vector<std::vector<engine::Vector3>> originalMeshData;
    bool sleep = true;
    bool repairNow = false;

    EnemyDamage();

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

private:
    void setUpMeshes();
    void loadOriginalMeshData();
    bool underWheel(const engine::Transform& t) const;
    void dent(const engine::Collision& collision);
    void repair();
    uint32_t hits_ = 0; // dents so far, the roughness's key
};
