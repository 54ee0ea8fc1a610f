#include "content/LevelIntroBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/CanvasElements.h"
#include "content/SceneParts.h"
#include "content/VehicleFactory.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cinematics/mode2levels.h"
#include "game/cinematics/waitforlanding.h"
#include "game/state/Tags.h"

using namespace engine;

namespace {

using Clip = std::shared_ptr<AnimationClip>;

GameObject& shape(GameObject& parent, const std::string& name, const Vector3& size, const Vector3& local, Color c) {
    GameObject& o = child(parent, name, local);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    o.addComponent<MeshRenderer>().color = c;
    return o;
}

Color tint(const std::array<float, 3>& c, float k = 1) { return {c[0] * k, c[1] * k, c[2] * k, 1}; }

// A canopy over a load `height` metres below it: panels in two colours and the lines.
GameObject& parachute(GameObject& parent, float width, float height) {
    GameObject& chute = child(parent, "Parachute", {0, height, 0});
    const Color a{0.95f, 0.45f, 0.1f, 1}, b{0.95f, 0.95f, 0.9f, 1};
    const float w = width * 1.6f;
    for (int i = 0; i < 5; ++i) {
        const float x = (static_cast<float>(i) - 2) * w / 5;
        const float drop = 0.25f * std::fabs(static_cast<float>(i) - 2); // the canopy curves down at the sides
        shape(chute, "Panel" + std::to_string(i), {w / 5, 0.25f, w}, {x, -drop, 0}, i % 2 ? b : a);
    }
    for (int i = 0; i < 4; ++i) {
        const float sx = i % 2 ? 1.0f : -1.0f, sz = i < 2 ? 1.0f : -1.0f;
        shape(chute, "Line" + std::to_string(i), {0.05f, height, 0.05f}, {sx * width * 0.4f, -height * 0.5f, sz * width * 0.4f},
              {0.15f, 0.15f, 0.15f, 1});
    }
    chute.setActive(false);
    return chute;
}

// A vehicle's look only: body, cabin, wheels; no physics.
GameObject& carLook(GameObject& parent, const std::string& name, const VehicleData& d, const Vector3& local) {
    GameObject& car = child(parent, name, local);
    const Vector3 s = d.bodySize;
    const float r = d.wheelRadius, bodyY = r + s.y * 0.3f;
    shape(car, "Body", {s.x, s.y * 0.55f, s.z}, {0, bodyY, 0}, tint(d.color));
    shape(car, "Cabin", {s.x * 0.85f, s.y * 0.45f, s.z * 0.5f}, {0, bodyY + s.y * 0.5f, -s.z * 0.05f}, tint(d.color, 0.75f));
    for (int i = 0; i < 4; ++i) {
        GameObject& w = child(car, "Wheel" + std::to_string(i),
                              {(i % 2 ? 0.5f : -0.5f) * s.x, r, (i < 2 ? 0.35f : -0.35f) * s.z});
        w.addComponent<MeshFilter>().mesh = MeshPrimitives::wheel(r, 0.3f);
        w.addComponent<MeshRenderer>().color = {0.08f, 0.08f, 0.08f, 1};
    }
    return car;
}

Vector3 spawn(float y) { return {LevelIntroBuilder::kSpawnX, y, LevelIntroBuilder::kSpawnZ}; }

// A camera that draws over the match camera (depth 0) while it is active.
Camera& camera(GameObject& parent, const std::string& name, const Vector3& at, const Vector3& lookAt, float depth,
               bool listener) {
    GameObject& o = child(parent, name);
    o.transform().setPosition(at);
    o.transform().lookAt(lookAt);
    auto& cam = o.addComponent<Camera>();
    cam.depth = depth;
    cam.farClip = 700;
    if (listener) o.addComponent<AudioListener>();
    return cam;
}

// The opening sweep: over the south-west corner, round the west side and up, ending on the
// sky the plane will come from.
Clip sweepClip() {
    auto clip = std::make_shared<AnimationClip>("cam", 9.0f, false);
    struct Key {
        float t;
        Vector3 at, look;
    };
    const Key keys[] = {{0, {-55, 22, -38}, {0, 0, -10}},
                        {3, {-62, 16, 10}, {0, 0, -10}},
                        {6, {-35, 20, 38}, {0, 5, -20}},
                        {9, {-5, 12, 40}, {0, 40, -250}}};
    // One track at a time: adding a track may move the others.
    auto& pos = clip->track("", AnimatedProperty::Position);
    for (const Key& k : keys) pos.key(k.t, {k.at.x, k.at.y, k.at.z, 0}, KeyCurve::Ease);
    auto& rot = clip->track("", AnimatedProperty::Rotation);
    for (const Key& k : keys) {
        const Quaternion q = Quaternion::lookRotation(k.look - k.at);
        rot.key(k.t, {q.x, q.y, q.z, q.w}, KeyCurve::Ease);
    }
    return clip;
}

// The plane's pass: in from the far south, over the spawn when the copy falls (10 s in), then
// climbing away north until it is gone.
Clip flightClip() {
    using B = LevelIntroBuilder;
    auto clip = std::make_shared<AnimationClip>("Take 001", B::kFlightSeconds, false);
    clip->track("", AnimatedProperty::Position)
        .key(0, {0, B::kPlaneHeight, B::kPlaneFromZ, 0})
        .key(10, {0, B::kPlaneHeight, B::kSpawnZ, 0})
        .key(B::kFlightSeconds, {0, B::kPlaneHeight + 100, 450, 0});
    clip->track("", AnimatedProperty::Active).key(0, 1, KeyCurve::Step).key(B::kFlightSeconds, 0, KeyCurve::Step);
    return clip;
}

// The copy leaves the hold by the tail ramp and hangs under its canopy behind the plane.
Clip dropClip(const Vector3& hold) {
    auto clip = std::make_shared<AnimationClip>("caranim", 5.0f, false);
    clip->track("", AnimatedProperty::Position)
        .key(0, {hold.x, hold.y, hold.z, 0}, KeyCurve::Ease)
        .key(1.5f, {hold.x, hold.y - 0.5f, hold.z - 9, 0}, KeyCurve::Ease)
        .key(5.0f, {hold.x, hold.y - 6, hold.z - 10, 0});
    clip->track("", AnimatedProperty::EulerAngles).key(0, {0, 0, 0, 0}).key(1.5f, {12, 0, 0, 0}).key(5.0f, {0, 0, 0, 0});
    return clip;
}

GameObject& plane(GameObject& intro) {
    GameObject& p = child(intro, "Plane", {0, LevelIntroBuilder::kPlaneHeight, LevelIntroBuilder::kPlaneFromZ});
    const Color grey{0.55f, 0.58f, 0.6f, 1}, dark{0.3f, 0.32f, 0.35f, 1};
    shape(p, "Fuselage", {4.5f, 4, 22}, {0, 0, 0}, grey);
    shape(p, "Nose", {3.2f, 3, 3}, {0, -0.2f, 12.5f}, dark);
    shape(p, "Wings", {34, 0.5f, 5}, {0, 1.2f, 2}, grey);
    shape(p, "Tailplane", {11, 0.4f, 3}, {0, 1.5f, -10}, grey);
    shape(p, "Fin", {0.4f, 5, 3.5f}, {0, 4, -10}, grey);
    for (int i = 0; i < 4; ++i)
        shape(p, "Engine" + std::to_string(i), {1.4f, 1.4f, 3.5f}, {-12.0f + 8.0f * static_cast<float>(i) + (i > 1 ? 8.0f : 0), 0.4f, 3},
              dark);
    auto& animator = p.addComponent<Animator>();
    animator.addState("Take 001", flightClip());
    return p;
}

} // namespace

void LevelIntroBuilder::build(GameObject& level, const VehicleData::Catalog& vehicles) {
    float ride = 0;
    for (const VehicleData& d : vehicles.garage) ride = std::max(ride, VehicleFactory::rideHeight(d));
    ride += 0.05f;

    // The level's opponents wait out of sight for the landing.
    GameObject& waiter = child(level, "WaitForLanding");
    auto& wfl = waiter.addComponent<waitforlanding>();
    for (Transform* t : level.transform().children()) {
        GameObject& o = t->gameObject();
        if (o.tag() != Tags::Enemy || !o.activeSelf()) continue;
        o.setActive(false);
        wfl.EnemyArray.emplace_back(o);
    }

    GameObject& intro = child(level, "LevelIntro");
    auto& m = intro.addComponent<mode2levels>();

    Camera& sweep = camera(intro, "Cam1", {-55, 22, -38}, {0, 0, -10}, 3, false);
    auto& sweepAnim = sweep.gameObject().addComponent<Animator>();
    sweepAnim.addState("cam", sweepClip());
    m.cam1 = &sweep.gameObject();
    m.camera = &sweepAnim;

    // The watch on the plane: from the arena's west side, up at the drop.
    GameObject& temp = child(intro, "TempPlan");
    m.tempplan = &temp;
    m.cam2 = &camera(temp, "Cam2", {-30, 2, 10}, {0, 35, -40}, 2, true).gameObject();

    Camera& descent = camera(intro, "Cam3", {14, 3, -8}, {kSpawnX, 14, kSpawnZ}, 4, true);
    descent.gameObject().setActive(false);
    m.cam3 = &descent.gameObject();

    GameObject& p = plane(intro);
    m.plane = p.getComponent<Animator>();

    // A copy of every garage vehicle in the hold; the chosen one is shown and dropped.
    for (const VehicleData& d : vehicles.garage) {
        const Vector3 hold{0, -1.8f, -2};
        GameObject& copy = carLook(p, "PlayerCopy" + std::to_string(d.index), d, hold);
        parachute(copy, std::max(d.bodySize.x, d.bodySize.z * 0.6f), 6);
        auto& body = copy.addComponent<Rigidbody>();
        body.setKinematic(true);
        body.setUseGravity(false);
        body.setMass(d.mass);
        copy.addComponent<Animator>().addState("caranim", dropClip(hold));
        copy.setActive(false);
        m.playercars.emplace_back(copy);
    }

    // The showpieces stand in a ring round the landing; looks only.
    GameObject& showpieces = child(intro, "Showpieces");
    for (int i = 0; i < mode2levels::kShowpieces; ++i) {
        const VehicleData& d = vehicles.garage[static_cast<size_t>((2 * i + 1) % static_cast<int>(vehicles.garage.size()))];
        const float a = 0.4f + 0.9f * static_cast<float>(i);
        const Vector3 at{kSpawnX + 16 * std::sin(a), 0, kSpawnZ + 16 * std::cos(a)};
        GameObject& car = carLook(showpieces, "Showpiece" + std::to_string(i), d, at);
        car.transform().lookAt({kSpawnX, 0, kSpawnZ});
        car.setActive(false);
        m.Enemycars.emplace_back(car);
    }

    GameObject& descentAt = child(intro, "PlayerPosition", spawn(kDescentHeight));
    m.player_position = &descentAt;
    m.positionAfterCutScene = &child(intro, "PositionAfterCutScene", spawn(ride));
    m.playerChute = &parachute(intro, 3.2f, 6);

    // The landing mark on the floor, taken away when the match starts.
    GameObject& mark = child(intro, "Start", spawn(0.03f));
    shape(mark, "Pad", {7, 0.05f, 7}, {}, {0.95f, 0.8f, 0.1f, 1});
    shape(mark, "Cross", {1, 0.06f, 6}, {}, {0.2f, 0.2f, 0.2f, 1});
    m.startObject = &mark;

    // Pinned to the bottom-right corner, so a 4:3 window shows it whole.
    GameObject& skip = CanvasElements::rect("SkipButton", intro, -110, 52, 180, 64, false);
    auto* rect = skip.getComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {1, 0};
    skip.addComponent<Image>().color = {0.95f, 0.95f, 0.95f, 0.85f};
    Ref<mode2levels> target(m);
    skip.addComponent<Button>().addListener([target] {
        if (mode2levels* i = target.get()) i->callOperation("SkipCutScene");
    });
    CanvasElements::text("Label", skip, 0, 0, "SKIP", 28, 180, 64).color = {0.1f, 0.1f, 0.1f, 1};
    m.skipbutton = &skip;
}
