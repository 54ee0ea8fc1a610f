#include "content/MenuIntroBuilder.h"

#include "content/ArenaBuilder.h"

#include <memory>

#include "content/ContentLibrary.h"
#include "content/CrowdPictures.h"
#include "content/VehicleFactory.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "game/menu/MainMenu3D.h"
#include "game/menu/SmoothFollowMainMenu.h"
#include "game/menu/carselection.h"
#include "game/menu/changesprites.h"
#include "game/menu/customization.h"
#include "game/menu/rotateBikeMenu.h"
#include "game/state/PrefStrings.h"
#include "game/state/SavedNumbers.h"
#include "game/state/Tags.h"
#include "game/vehicles/AICarController.h"
#include "game/vehicles/AIWaypointsContainer.h"

using namespace engine;

namespace {

// The showcase floor: a square round the origin, well clear of the garage's showroom.
constexpr float kFloorSide = 84; // its corners stay within 60 m
// The crash: the showcase car starts here, heading +z, and drives into the other car's flank.
const Vector3 kShowcaseStart{0, 0, -22};
const Vector3 kOtherCarAt{0, 0, 12};
// Seconds the camera stays on one target; long enough to watch the drive and the crash.
constexpr float kSecondsPerTarget = 8;

Color rgb(const std::array<float, 3>& c) { return {c[0], c[1], c[2], 1}; }

GameObject& meshObject(const std::string& name, Transform& parent, const Vector3& at, std::shared_ptr<Mesh> mesh,
                       const Color& color) {
    GameObject& o = GameObject::create(name, &parent);
    o.transform().setLocalPosition(at);
    o.addComponent<MeshFilter>().mesh = std::move(mesh);
    o.addComponent<MeshRenderer>().color = color;
    return o;
}

// A solid box that also stands in the nav mesh as an obstacle.
GameObject& prop(const std::string& name, Transform& parent, const Vector3& center, const Vector3& size,
                 const Color& color, NavMeshGeometry& nav) {
    GameObject& o = meshObject(name, parent, center, MeshPrimitives::box(size), color);
    o.addComponent<BoxCollider>().setSize(size);
    nav.addBox(center, size, Quaternion::identity(), NavMeshGeometry::kObstacle);
    return o;
}

// A drawn vehicle with no physics, for the turntable and the drive-by bays: body, cabin,
// wheels, and the optional roof bar and bull bar in an intact and a broken version.
GameObject& displayCar(const std::string& name, Transform& parent, const Vector3& at, float heading,
                       const VehicleData& d) {
    GameObject& car = GameObject::create(name, &parent);
    car.transform().setLocalPosition(at);
    car.transform().setLocalRotation(Quaternion::euler(0, heading, 0));
    Transform& t = car.transform();
    const Vector3 s = d.bodySize;
    const float r = d.wheelRadius;
    const float body = s.y * 0.55f;
    const Color paint = rgb(d.color);
    meshObject("Body", t, {0, r + body * 0.5f, 0}, MeshPrimitives::box({s.x, body, s.z}), paint);
    const float cabin = s.y - body;
    meshObject("Cabin", t, {0, r + body + cabin * 0.5f, -s.z * 0.05f}, MeshPrimitives::box({s.x * 0.85f, cabin, s.z * 0.5f}),
               {paint.r * 0.8f, paint.g * 0.8f, paint.b * 0.8f, 1});
    const Color tyre{0.08f, 0.08f, 0.08f, 1};
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 == 0 ? -0.5f : 0.5f) * s.x;
        const float z = (i < 2 ? 0.35f : -0.35f) * s.z;
        meshObject("Wheel" + std::to_string(i), t, {x, r, z}, MeshPrimitives::wheel(r, 0.3f), tyre);
    }
    auto& parts = car.addComponent<customization>();
    const Color chrome{0.75f, 0.75f, 0.78f, 1}, dented{0.45f, 0.42f, 0.4f, 1};
    const float roof = r + s.y + 0.08f;
    parts.notdestroy_parts.emplace_back(meshObject("RoofBar", t, {0, roof, -s.z * 0.05f}, MeshPrimitives::box({s.x * 0.8f, 0.12f, 0.2f}), chrome));
    parts.destroy_parts.emplace_back(meshObject("RoofBarBroken", t, {0.1f, roof - 0.03f, -s.z * 0.05f}, MeshPrimitives::box({s.x * 0.6f, 0.1f, 0.2f}), dented));
    parts.notdestroy_parts.emplace_back(meshObject("BullBar", t, {0, r + 0.25f, s.z * 0.52f}, MeshPrimitives::box({s.x * 0.9f, 0.35f, 0.12f}), chrome));
    parts.destroy_parts.emplace_back(meshObject("BullBarBroken", t, {-0.1f, r + 0.2f, s.z * 0.53f}, MeshPrimitives::box({s.x * 0.7f, 0.3f, 0.12f}), dented));
    return car;
}

GameObject& marker(const std::string& name, Transform& parent, const Vector3& at, float heading = 0) {
    GameObject& o = GameObject::create(name, &parent);
    o.transform().setLocalPosition(at);
    o.transform().setLocalRotation(Quaternion::euler(0, heading, 0));
    return o;
}

// A show car needs no health bar over its roof.
void hideHealthBar(GameObject& car) {
    for (Transform* c : car.transform().children())
        if (c->gameObject().name() == "HealthBar") c->gameObject().setActive(false);
}

} // namespace

MenuIntroBuilder::Parts MenuIntroBuilder::build(MenuScene&) {
    const auto& garage = ContentLibrary::current().vehicles.garage;
    Parts parts;
    if (garage.empty()) return parts;
    const int count = static_cast<int>(garage.size());
    // The player's own vehicle leads the show; the next one in the garage takes the hit.
    const int mine = SavedNumbers::read(PrefStrings::SelectedBus, 0, count - 1, 0, "The menu intro");
    const VehicleData& showcase = garage[static_cast<size_t>(mine)];
    const VehicleData& other = garage[static_cast<size_t>((mine + 1) % count)];

    GameObject& root = GameObject::create("MenuIntro");
    Transform& rt = root.transform();
    NavMeshGeometry nav;

    // Floor: its top is y = 0.
    GameObject& floor = prop("Floor", rt, {0, -0.5f, 0}, {kFloorSide, 1, kFloorSide}, {0.36f, 0.38f, 0.42f, 1}, nav);
    floor.setTag(Tags::Ground);
    nav.clear();
    nav.addBox({0, -0.5f, 0}, {kFloorSide, 1, kFloorSide}, Quaternion::identity(), NavMeshGeometry::kWalkable);
    // A painted crash lane, drawn only.
    meshObject("Lane", rt, {0, 0.01f, -5}, MeshPrimitives::box({6, 0.02f, 40}), {0.55f, 0.5f, 0.2f, 1});

    // Two tyre stacks, two barrels and two floodlight poles: each is a draw call, and the
    // menu draws the garage's showroom too.
    const Color tyre{0.1f, 0.1f, 0.1f, 1}, barrel{0.75f, 0.3f, 0.1f, 1}, post{0.5f, 0.52f, 0.55f, 1};
    const Vector3 stacks[] = {{-9, 0, -12}, {9, 0, -2}};
    for (size_t i = 0; i < std::size(stacks); ++i) prop("Tyres" + std::to_string(i), rt, stacks[i] + Vector3{0, 0.6f, 0}, {1.6f, 1.2f, 1.6f}, tyre, nav);
    const Vector3 barrels[] = {{8, 0, -16}, {-8, 0, 20}};
    for (size_t i = 0; i < std::size(barrels); ++i) prop("Barrel" + std::to_string(i), rt, barrels[i] + Vector3{0, 0.5f, 0}, {0.9f, 1.0f, 0.9f}, barrel, nav);
    const Vector3 lights[] = {{-30, 0, 30}, {30, 0, 30}};
    for (size_t i = 0; i < std::size(lights); ++i) prop("Floodlight" + std::to_string(i), rt, lights[i] + Vector3{0, 5, 0}, {0.4f, 10, 0.4f}, post, nav);

    // The showcase car and the car it rams, side-on across the lane.
    GameObject& another = instantiate(VehicleFactory::prefab(other, VehicleFactory::Driver::AI),
                                      kOtherCarAt + Vector3{0, VehicleFactory::rideHeight(other) + 0.05f, 0},
                                      Quaternion::euler(0, 90, 0));
    another.setName("AnotherCar");
    another.setTag(Tags::Enemy); // what the showcase AI hunts
    hideHealthBar(another);
    // It stands and waits; the AI stays on the car only so no player input reaches it.
    if (auto* ai = another.getComponent<AICarController>()) ai->setEnabled(false);

    GameObject& route = GameObject::create("IntroRoute", &rt);
    auto& way = route.addComponent<AIWaypointsContainer>();
    way.closed = false;
    way.waypoints.emplace_back(marker("Waypoint0", route.transform(), kOtherCarAt + Vector3{0, 0.5f, 0}));

    GameObject& car = instantiate(VehicleFactory::prefab(showcase, VehicleFactory::Driver::AI),
                                  kShowcaseStart + Vector3{0, VehicleFactory::rideHeight(showcase) + 0.05f, 0},
                                  Quaternion::identity());
    car.setName("ShowcaseCar");
    hideHealthBar(car);
    if (auto* ai = car.getComponent<AICarController>()) {
        ai->follow = AICarController::FollowType::Enemy;
        ai->waypointsContainer = &way; // beyond ramming range it drives the lane
    }
    car.addComponent<MainMenu3D>().AnotherCar = &another;

    // The turntable with a parked car (the garage's next one after the crashed car).
    GameObject& table = meshObject("Turntable", rt, {-20, 0.15f, 2}, MeshPrimitives::wheel(4.5f, 0.3f, 24), {0.2f, 0.22f, 0.26f, 1});
    table.transform().setLocalRotation(Quaternion::euler(0, 0, 90));
    GameObject& spinner = marker("TurntableSpin", rt, {-20, 0.3f, 2}, 30);
    auto& spin = spinner.addComponent<rotateBikeMenu>();
    spin.speed = 20;
    spin.yy = true;
    spin.reverse = true;
    displayCar("ParkedCar", spinner.transform(), {0, 0, 0}, 0, garage[static_cast<size_t>((mine + 2) % count)]);

    // A banner flipping between two painted faces.
    GameObject& banner = GameObject::create("Banner", &rt);
    banner.transform().setLocalPosition({18, 0, 22});
    banner.transform().setLocalRotation(Quaternion::euler(0, 200, 0));
    Transform& bt = banner.transform();
    meshObject("PostL", bt, {-4.2f, 2.5f, 0}, MeshPrimitives::box({0.3f, 5, 0.3f}), post);
    meshObject("PostR", bt, {4.2f, 2.5f, 0}, MeshPrimitives::box({0.3f, 5, 0.3f}), post);
    auto material = std::make_shared<Material>();
    const CrowdPictures::Rgb red{0.85f, 0.15f, 0.1f}, yellow{0.95f, 0.8f, 0.1f};
    auto& flip = banner.addComponent<changesprites>();
    flip.one = CrowdPictures::sign(red, yellow);
    flip.two = CrowdPictures::sign(yellow, red);
    flip.banner_material = material;
    material->setMainTexture(flip.one);
    GameObject& board = meshObject("Board", bt, {0, 3.2f, 0}, MeshPrimitives::box({8, 3.2f, 0.2f}), Color::white());
    board.getComponent<MeshRenderer>()->sharedMaterial = material;

    // The drive-by bays: after a while the barrier lifts, the next car rolls into view and the
    // first one goes.
    GameObject& bays = GameObject::create("DriveBy", &rt);
    bays.transform().setLocalPosition({22, 0, -8});
    Transform& dt = bays.transform();
    auto& drive = bays.addComponent<carselection>();
    drive.vehicles.emplace_back(displayCar("BayCar0", dt, {-2.5f, 0, 0}, -90, garage[static_cast<size_t>((mine + 3) % count)]));
    GameObject& next = displayCar("BayCar1", dt, {2.5f, 0, 0}, -90, garage[static_cast<size_t>((mine + 4) % count)]);
    next.setActive(false);
    drive.vehicles.emplace_back(next);
    drive.startposition = &marker("BarrierDown", dt, {0, 0.6f, -3.5f});
    drive.endpoistion = &marker("BarrierUp", dt, {0, 3.5f, -3.5f});
    GameObject& barrier = meshObject("BrakeZone", dt, {0, 0.6f, -3.5f}, MeshPrimitives::box({9, 0.25f, 0.25f}), {0.9f, 0.85f, 0.2f, 1});
    drive.brakezone = &barrier;
    auto clip = std::make_shared<AnimationClip>("DriveBy", 14.0f, false);
    clip->event(12.0f, "NextVehicle");
    auto& bayTimer = bays.addComponent<Animator>();
    bayTimer.addState("DriveBy", clip);
    bayTimer.defaultState = "DriveBy";

    // The menu camera and what it visits; when the intro ends it turns to the title view.
    GameObject& titleView = marker("TitleView", rt, {-6, 0, 6}, 215);
    GameObject& camera = GameObject::create("MainCamera");
    camera.setTag(Tags::MainCamera);
    auto& cam = camera.addComponent<Camera>();
    cam.farClip = 150; // the garage's showroom, far off, stays out of the picture
    camera.addComponent<AudioListener>();
    auto& follow = camera.addComponent<SmoothFollowMainMenu>();
    follow.target = {Ref<GameObject>(car), Ref<GameObject>(spinner), Ref<GameObject>(banner)};
    follow.extraTarget = &titleView;
    follow.targetSwitchTime = kSecondsPerTarget;
    // Start where the follow would settle, so the first frame does not swoop in.
    const Vector3 carAt = car.transform().position();
    camera.transform().setPosition(carAt + Vector3{0, follow.height, -follow.distance});
    camera.transform().lookAt(carAt);
    parts.camera = &camera;

    // Kept with the arenas' meshes: building it (some 40 ms) would be most of the start-up.
    std::string error;
    auto mesh = ArenaBuilder::sharedCache().get("menu-intro", nav, {}, &error);
    if (!mesh) Log::error("Menu intro: no nav mesh (" + error + ")");
    Runtime& runtime = Runtime::get();
    NavSystem* navSystem = runtime.getSystem<NavSystem>();
    if (!navSystem) navSystem = &runtime.addSystem<NavSystem>();
    navSystem->setNavMesh(mesh);
    return parts;
}
