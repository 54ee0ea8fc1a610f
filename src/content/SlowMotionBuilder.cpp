#include "content/SlowMotionBuilder.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "content/VehicleFactory.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/cinematics/SlowMoCameraEffect.h"
#include "game/cinematics/SlowMoObjectRotation.h"

using namespace engine;

void SlowMotionBuilder::equip(GameObject& car, const VehicleData& data) {
    GameObject& holder = GameObject::create("SlowMoCameraHolder", &car.transform());
    holder.addComponent<SlowMoObjectRotation>();
    // Far enough for the whole car and some of the blast around it, whatever its size.
    const float reach = std::max({data.bodySize.x, data.bodySize.y, data.bodySize.z}) * 1.6f + 3.0f;
    const Vector3 offset{reach * 0.8f, reach * 0.55f, -reach};
    GameObject& cam = GameObject::create("SlowMoCamera", &holder.transform());
    cam.transform().setLocalPosition(offset);
    // The holder keeps the world's orientation, so this local turn is the camera's world one.
    const Vector3 target{0, data.bodySize.y * 0.3f, 0};
    cam.transform().setLocalRotation(Quaternion::lookRotation(target - offset));
    auto& camera = cam.addComponent<Camera>();
    camera.depth = kCameraDepth;
    camera.fieldOfView = 50;
    camera.farClip = 600;
    cam.setActive(false);
    auto& effect = car.addComponent<SlowMoCameraEffect>();
    effect.SlowMoCamera = &cam;
    effect.lookAtOffset = target;
    effect.obstacleLayers = ~layerBit(VehicleFactory::kVehicleLayer);
}
