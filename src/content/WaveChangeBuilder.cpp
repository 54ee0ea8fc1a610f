#include "content/WaveChangeBuilder.h"

#include <string>

#include "content/CanvasElements.h"
#include "content/SceneParts.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/match/LevelBaseTask.h"

using engine::GameObject;
using engine::Vector3;

namespace {

GameObject& shape(GameObject& parent, const std::string& name, const Vector3& size, const Vector3& local,
                  const engine::Color& color) {
    GameObject& o = child(parent, name, local);
    o.addComponent<engine::MeshFilter>().mesh = engine::MeshPrimitives::box(size);
    o.addComponent<engine::MeshRenderer>().color = color;
    return o;
}

} // namespace

void WaveChangeBuilder::build(GameObject& level, LevelBaseTask& task, int carsArriving, bool boss) {
    // The match camera is hidden while this plays; without a camera of its own the screen
    // would stay black for the whole sequence.
    GameObject& cam = child(level, "GarageCamera", {0, kCameraHeight, kCameraBack});
    cam.transform().lookAt({0, 0, kLookAtZ});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.farClip = 600;
    camera.depth = 1;
    cam.addComponent<engine::AudioListener>(); // heard from where it is seen
    cam.setActive(false);
    task.GarageCamera = &cam;

    // A cargo plane over the near half of the arena, between the camera and the floor.
    GameObject& plane = child(level, "Plane", {0, kPlaneHeight, kPlaneZ});
    const engine::Color grey{0.6f, 0.6f, 0.65f, 1};
    shape(plane, "Fuselage", {3, 2.5f, 14}, {}, grey);
    shape(plane, "Wings", {22, 0.4f, 3.5f}, {0, 0.4f, 1}, grey);
    shape(plane, "Tail", {7, 0.3f, 2}, {0, 1, -6}, grey);
    plane.setActive(false);
    task.plane = &plane;

    // The next wave's cars, hanging under the plane.
    for (int i = 0; i < carsArriving; ++i) {
        GameObject& a = child(level, "CarAnimation" + std::to_string(i), {-4.0f + 4.0f * static_cast<float>(i), kPlaneHeight - 3, kPlaneZ});
        const engine::Color red{0.75f, 0.2f, 0.15f, 1};
        shape(a, "Body", {1.9f, 0.8f, 4.2f}, {}, red);
        shape(a, "Cabin", {1.6f, 0.6f, 2}, {0, 0.7f, -0.2f}, {red.r * 0.8f, red.g * 0.8f, red.b * 0.8f, 1});
        shape(a, "Sling", {0.1f, 2.2f, 0.1f}, {0, 1.8f, 0}, {0.2f, 0.2f, 0.2f, 1});
        a.setActive(false);
        task.CarAnimation.emplace_back(a);
    }

    task.waveText = &CanvasElements::text("WaveText", level, 0, 290, "", 56, 600, 80);
    task.waveText->gameObject().setActive(false);

    if (boss) {
        GameObject& panel = CanvasElements::rect("BossPanel", level, 0, 220, 600, 60, false);
        CanvasElements::text("BossText", panel, 0, 0, "BOSS INCOMING", 40, 600, 60).color = {1, 0.3f, 0.2f, 1};
        task.bossPanel = &panel;
    }
}
