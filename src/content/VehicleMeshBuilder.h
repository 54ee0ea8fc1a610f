#pragma once
#include <array>
#include <memory>

#include "content/VehicleData.h"
#include "engine/core/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinTexture.h"

// The visual model of a vehicle, made from its data's body size and look: the painted shell
// (lower body with wheel arches, cabin, spoiler), the windows, the head- and tail-lamps, the
// dark trim (bumpers, ram plate, cage, exhausts) and one wheel's tyre and rim. Everything is
// in the vehicle root's space (the chassis collider's centre), the same space the wheel
// colliders hang in; the colliders never read any of it.
struct VehicleMeshBuilder {
    struct Meshes {
        std::shared_ptr<engine::Mesh> body, glass, headlights, taillights, trim;
        // What is drawn (and dented): body, glass and trim in one mesh, one draw call.
        std::shared_ptr<engine::Mesh> shell;
        // One wheel centred on its hub, axle along X: the tyre, and a rim on either side
        // drawn by wheelTexture (rubber in its left half, the rim's face in its right half).
        std::shared_ptr<engine::Mesh> wheel;
        // Where the arches are cut: each wheel's hub at rest (front left, front right, rear
        // left, rear right).
        std::array<engine::Vector3, 4> wheelCentres{};
    };
    // The texture layout of the shell: u runs round the body from under its middle, up the
    // right side (kSideLow..kSideHigh, bottom to top), over the top (the middle at 0.5) and
    // down the left side (1 - kSideHigh .. 1 - kSideLow, top to bottom); v runs rear (0) to
    // front (1).
    // The shell's glass and trim sample the texture at u in these ranges, which the paint
    // schemes fill with the window and trim colours.
    static constexpr float kSideLow = 0.15f, kSideHigh = 0.35f;
    static constexpr float kTrimU[2] = {0.0f, 0.04f}, kGlassU[2] = {0.04f, 0.08f};

    static Meshes build(const VehicleData& data);
    // Rubber on the left; on the right a five-spoke rim, hub and lip, face on.
    static std::shared_ptr<engine::SkinTexture> wheelTexture();
    // Built once per look and shared by every car of it (a dent clones its own copy).
    static const Meshes& shared(const VehicleData& data);
    // A wheel's hub at rest, in the root's space, where its collider holds it.
    static engine::Vector3 wheelCentre(const VehicleData& data, int wheel);
};
