#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Vector3.h"

namespace engine {

class Window;

// Draws every active MeshFilter + MeshRenderer and every ParticleSystem with the active
// Camera (what lies outside its view is skipped), over a day, dusk or night sky. Added only in
// window mode; the Window must outlive it.
// GPU buffers are cached per Mesh and re-uploaded when its version moves.
// The quality level picks what is drawn: 0 flat ambient and the sun only; 1 adds hemisphere
// ambient, normal maps, distance fog, the scene's lamps, tone mapping and blob shadows; 2 sun
// shadow maps and highlights; 3 a larger shadow map with softer edges and sky reflections on
// glossy paint.
class RenderSystem : public EngineSystem {
public:
    // Whether the current runtime draws at all: a headless run has no renderer, and what only
    // shows (dressing, effects, drawn icons, full paints) is neither built nor updated there.
    static bool drawing();

    struct FrameStats {
        int drawCalls = 0;
        int triangles = 0; // in the main pass
        int culled = 0; // meshes outside the camera's view, not drawn
        int meshUploads = 0;
        int textureUploads = 0; // pictures sent again because they changed (or are new)
        int particles = 0;
        int shadowCasters = 0; // meshes drawn into the shadow map
        int blobShadows = 0;
        int pointLights = 0;
        double cpuMilliseconds = 0; // time spent inside render(), GL calls included
    };

    explicit RenderSystem(Window& window, int quality = 1);
    ~RenderSystem() override;

    void render() override;

    // False when the shaders of the current quality level could not be built (logged); then
    // nothing is drawn.
    bool ok() const;
    // "day", "dusk" or "night"; anything else is refused and logged. Each sets its own sun
    // direction. Each frame that the scene's RenderSettings sky differs from the one last
    // applied, it is set from there.
    bool setSky(const std::string& name);
    const std::string& sky() const;
    // Direction the sunlight travels (pointing from the sun into the scene); the next sky
    // brings its own.
    void setSunDirection(const Vector3& dir);
    Vector3 sunDirection() const;
    // Held to 0..3; a level's shaders are built the first time it is set.
    void setQuality(int q);
    int quality() const;
    const FrameStats& lastFrame() const;
    size_t cachedMeshCount() const;

    // Writes the back buffer (what the last render() drew, before the swap) as an RGB PNG.
    bool screenshot(const std::string& path);
    // Reads an 8-bit PNG into RGBA rows, top row first (tests, tools).
    static bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
