/*
 * Turns a gun look and a gun kind into a small tree of coloured primitives. The housing's base
 * hangs on the model and stays put, while the barrel node carries the tubes and fittings, so
 * turning that one node aims them together. Barrel count and length are clamped before use, and
 * the count decides the layout. The caller gets back the barrel node and the muzzle node at its
 * front end.
 */
#include "content/GunModel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/SceneParts.h"
#include "engine/core/Engine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

namespace {

GameObject& piece(GameObject& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh, const Vector3& local,
                  const Color& color) {
    GameObject& o = child(parent, name, local);
    o.addComponent<MeshFilter>().mesh = mesh;
    o.addComponent<MeshRenderer>().color = color;
    return o;
}

// Each channel is capped at 1: a red of 0.8 at factor 1.5 would be 1.2 and becomes 1. Alpha is set
// to 1 whatever came in.
Color shade(const Color& c, float f) { return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), 1}; }

} // namespace

// The cap of 6 applies after doubling, so 4 barrels in kind 1 give 6, not 8. A count of 0 in the
// data still gives one barrel, or two in kind 1.
int GunModel::barrelCount(const VehicleData::GunLook& look, int kind) {
    const int n = std::clamp(look.barrels, 1, VehicleData::GunLook::kMaxBarrels);
    return kind == 1 ? std::min(2 * n, 6) : n;
}

GunModel::Parts GunModel::build(GameObject& model, const VehicleData::GunLook& look, int kind) {
    using H = VehicleData::GunLook::Housing;
    const Color color{look.color[0], look.color[1], look.color[2], 1};
    const Color dark = shade(color, 0.55f), light = shade(color, 1.5f);
    const float length = std::clamp(look.barrelLength, VehicleData::GunLook::kMinLength, VehicleData::GunLook::kMaxLength);
    const int barrels = barrelCount(look, kind);
    const float gauge = kind == 2 ? 0.2f : kind == 1 ? 0.09f : 0.12f;

    switch (look.housing) {
    case H::Box:
        piece(model, "GunBase", MeshPrimitives::box({0.45f, 0.15f, 0.45f}), {0, 0.075f, 0}, color);
        break;
    case H::Drum: // an ammunition drum lying across the car
        piece(model, "GunBase", MeshPrimitives::wheel(0.26f, 0.5f, 14), {0, 0.2f, -0.05f}, color);
        break;
    case H::Turret:
        piece(model, "GunBase", MeshPrimitives::box({0.6f, 0.12f, 0.6f}), {0, 0.06f, 0}, dark);
        break;
    case H::Shield:
        piece(model, "GunBase", MeshPrimitives::box({0.4f, 0.15f, 0.4f}), {0, 0.075f, 0}, dark);
        break;
    }

    GameObject& barrel = child(model, "Barrel", {0, 0.2f, 0});
    // What turns with the barrels: a cabin over their roots, or an armour plate in front.
    if (look.housing == H::Turret)
        piece(barrel, "Cupola", MeshPrimitives::box({0.5f, 0.3f, 0.55f}), {0, 0.02f, -0.05f}, color);
    if (look.housing == H::Shield)
        piece(barrel, "GunShield", MeshPrimitives::box({0.75f, 0.45f, 0.05f}), {0, 0.05f, 0.3f}, light);
    if (look.housing == H::Box || look.housing == H::Shield)
        piece(barrel, "Breech", MeshPrimitives::box({0.3f, 0.22f, 0.35f}), {0, 0, 0.05f}, dark);

    // Round barrels: the wheel primitive (a cylinder along x) turned to point forward.
    const auto tube = MeshPrimitives::wheel(gauge * 0.5f, length, 8);
    const Quaternion alongZ = Quaternion::euler(0, 90, 0);
    // Radius of the circle the tube centres lie on. It grows with the count to keep neighbours
    // apart: 3 tubes of gauge 0.12 get 0.168, which puts their centres about 0.29 from each other.
    const float ring = barrels >= 3 ? gauge * 0.9f + 0.02f * static_cast<float>(barrels) : 0.0f;
    for (int b = 0; b < barrels; ++b) {
        // Centred half a length ahead, so a tube starts at the barrel node and ends at length.
        Vector3 at{0, 0, length * 0.5f};
        if (barrels == 2) at.x = b == 0 ? -0.12f : 0.12f;
        else if (barrels >= 3) {
            const float a = 6.2831853f * static_cast<float>(b) / static_cast<float>(barrels);
            at.x = std::cos(a) * ring;
            at.y = std::sin(a) * ring;
        }
        GameObject& t = piece(barrel, "BarrelTube" + std::to_string(b), tube, at, color);
        t.transform().setLocalRotation(alongZ);
    }
    if (barrels >= 3) {
        // A rotary gun's clamp holds the ring together near the muzzle.
        const float d = 2 * ring + gauge + 0.04f;
        piece(barrel, "BarrelClamp", MeshPrimitives::box({d, d, 0.08f}), {0, 0, length * 0.8f}, dark);
    }
    if (kind == 2) piece(barrel, "MuzzleBrake", MeshPrimitives::box({0.32f, 0.32f, 0.2f}), {0, 0, length}, dark);

    // A child of the barrel, so it turns with it. The 0.1 brings it level with the front face of
    // the muzzle brake, which is 0.2 deep and centred on length.
    GameObject& muzzle = child(barrel, "Muzzle", {0, 0, length + 0.1f});
    return {&barrel, &muzzle};
}
