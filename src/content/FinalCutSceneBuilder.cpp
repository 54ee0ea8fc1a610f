#include "content/FinalCutSceneBuilder.h"

#include <memory>
#include <string>

#include "content/ContentLibrary.h"
#include "content/SceneParts.h"
#include "content/SkinPaints.h"
#include "content/VehicleMeshBuilder.h"
#include "content/VehicleModel.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/Prefs.h"
#include "game/cinematics/CutSceneController.h"
#include "game/cinematics/StartCutSceneMisc.h"
#include "game/match/FinalScene.h"
#include "game/state/PrefStrings.h"

using namespace engine;

namespace {

GameObject& mesh(GameObject& parent, const std::string& name, std::shared_ptr<Mesh> m, const Vector3& at, Color c) {
    GameObject& o = child(parent, name, at);
    o.addComponent<MeshFilter>().mesh = std::move(m);
    o.addComponent<MeshRenderer>().color = c;
    return o;
}

// The car's show: engine start first, then the rear tyres spin (burn-out), then the front.
std::shared_ptr<AnimationClip> showClip() {
    auto clip = std::make_shared<AnimationClip>("CarShow", 3.0f, false);
    clip->event(0.1f, "CarSound");
    clip->event(0.8f, "TireRotateRear");
    clip->event(1.6f, "TireRotateForent");
    return clip;
}

// The display model: painted body, cabin and four wheels the cut-scene spins one by one.
GameObject& showcaseCar(GameObject& stage, const VehicleData& d) {
    GameObject& car = child(stage, "ShowcaseCar");
    auto paint = std::make_shared<Material>();
    paint->setMainTexture(SkinPaints::forVehicle(d).front());
    // The model's origin where a match car's root rides, so the wheels stand on the stage.
    GameObject& model = child(car, "Model", {0, VehicleModel::rootHeight(d), 0});
    VehicleModel::addBody(model, d, paint);

    auto& misc = car.addComponent<StartCutSceneMisc>();
    const char* names[] = {"TireFL", "TireFR", "TireRL", "TireRR"};
    Ref<GameObject>* tyres[] = {&misc.TireFL, &misc.TireFR, &misc.TireRL, &misc.TireRR};
    for (int i = 0; i < 4; ++i) *tyres[i] = &VehicleModel::addWheel(model, d, names[i], VehicleMeshBuilder::wheelCentre(d, i));
    misc.RotationSpeed = 720; // a burn-out, not the idle default
    misc.CarStartSound = ClipSynth::sweep("CarStartSound", 60, 180, 1.2f, ClipSynth::Wave::Saw, {0.05f, 0.2f, 0.7f, 0.3f}, 0.35f);
    misc.CarSkidSound = ClipSynth::noiseBurst("CarSkidSound", 1.0f, 7, {0.02f, 0.2f, 0.6f, 0.3f}, 0.3f);
    car.addComponent<AudioSource>();
    auto& anim = car.addComponent<Animator>();
    anim.addState("CarShow", showClip());
    anim.defaultState = "CarShow";
    return car;
}

GameObject& camera(GameObject& stage, int i, const Vector3& at, const Vector3& lookAt) {
    GameObject& cam = child(stage, "CutSceneCam" + std::to_string(i), at);
    cam.transform().lookAt(cam.transform().position() + (lookAt - at));
    auto& c = cam.addComponent<Camera>();
    c.depth = FinalCutSceneBuilder::kCameraDepth;
    c.farClip = 200;
    cam.setActive(false);
    return cam;
}

} // namespace

void FinalCutSceneBuilder::build(GameObject& finalScene, FinalScene& scene) {
    // Only Derby and Shooting wins end on the cut-scene; other matches carry no stage.
    const int mode = Prefs::getInt(PrefStrings::ModeSelection, 0);
    if (mode != 0 && mode != 1) return;
    const auto& garage = ContentLibrary::current().vehicles.garage;
    GameObject& stage = child(finalScene, "Stage", {0, 0, kStageZ});
    mesh(stage, "Floor", MeshPrimitives::box({60, 0.2f, 60}, {0, -0.1f, 0}), {}, {0.22f, 0.23f, 0.26f, 1});
    if (!garage.empty()) {
        // FinalScene shows the saved vehicle; only that one is built.
        const int saved = Prefs::getInt(PrefStrings::SelectedBus, 0);
        const int look = saved >= 0 && saved < static_cast<int>(garage.size()) ? saved : 0;
        scene.playerCars.resize(garage.size());
        scene.playerCars[look] = &showcaseCar(stage, garage[look]);
    }
    // Three views of the car: front quarter, low side, high rear.
    auto& cut = finalScene.addComponent<CutSceneController>();
    const Vector3 target{0, 0.9f, 0};
    cut.CutSceneCam = {&camera(stage, 0, {4.5f, 1.6f, 6.5f}, target), &camera(stage, 1, {-6.5f, 0.6f, 1.5f}, target),
                       &camera(stage, 2, {-3.5f, 4.5f, -7.0f}, target)};
}
