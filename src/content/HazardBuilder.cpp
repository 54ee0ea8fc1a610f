/*
 * Builds an arena's hazards from its data: each entry becomes a named object under one "Hazards"
 * node, made of drawn boxes, colliders or triggers, and the game script that runs it. Small
 * helpers place nodes, boxes, triggers and sounds, and one function per hazard kind puts them
 * together and hands the script the objects it works with. Turbine masts, hammer posts, cage posts
 * and kill volumes are also entered as obstacles in the navigation geometry. Moving parts are not,
 * since that geometry takes a box only where it stands during the build.
 */
#include "content/HazardBuilder.h"

#include <cmath>
#include <string>

#include "content/ArenaDressing.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/arena/DownCollider.h"
#include "game/arena/EnvHurdles.h"
#include "game/arena/Respawn.h"
#include "game/arena/SpiderController.h"
#include "game/arena/WaterEffectPartical.h"
#include "game/arena/healthactive.h"
#include "game/state/Tags.h"

using namespace engine;

namespace {

// kSteel and kDark are more than tints: part() compares a box's colour with them to decide whether
// it gets the metal material. A box in a colour that differs even slightly stays plain.
const Color kSteel{0.5f, 0.52f, 0.55f, 1};
const Color kDark{0.18f, 0.18f, 0.2f, 1};
const Color kWarn{0.95f, 0.75f, 0.1f, 1};

// Position and rotation are local to the parent, so a hazard's pieces can be laid out as if it
// stood at the origin facing forward.
GameObject& node(const std::string& name, Transform& parent, const Vector3& localPos,
                 const Quaternion& localRot = Quaternion::identity()) {
    GameObject& o = GameObject::create(name, &parent);
    o.transform().setLocalPosition(localPos);
    o.transform().setLocalRotation(localRot);
    return o;
}

// A drawn box; solid adds its collider.
GameObject& part(const std::string& name, Transform& parent, const Vector3& localPos, const Vector3& size,
                 const Color& color, bool solid, const Quaternion& localRot = Quaternion::identity()) {
    GameObject& o = node(name, parent, localPos, localRot);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    auto& r = o.addComponent<MeshRenderer>();
    r.color = color;
    // Where something draws, the machinery's steel is weathered metal.
    if ((color == kSteel || color == kDark) && ArenaDressing::wanted()) r.sharedMaterial = ArenaDressing::material("metal", 3);
    // The collider takes the same size as the mesh, so what is drawn is what is hit. Boxes passed
    // with solid false are scenery to drive through.
    if (solid) o.addComponent<BoxCollider>().setSize(size);
    return o;
}

BoxCollider& trigger(GameObject& o, const Vector3& size, const Vector3& center = {}) {
    auto& box = o.addComponent<BoxCollider>();
    box.setSize(size);
    box.setCenter(center);
    box.setTrigger(true);
    return box;
}

// Static obstacles only: the box as it stands in the world.
void obstacle(NavMeshGeometry& g, const GameObject& o, const Vector3& size) {
    // Reads the world pose, so the object and its parents must already stand in their final place.
    // A later move would leave the obstacle behind.
    g.addBox(o.transform().position(), size, o.transform().rotation(), NavMeshGeometry::kObstacle);
}

// For parts that a script moves: a kinematic body is not pushed by forces or contacts, and gravity
// is off so that it hangs where it is placed.
void kinematic(GameObject& o) {
    auto& rb = o.addComponent<Rigidbody>();
    rb.setKinematic(true);
    rb.setUseGravity(false);
}

// The sound object a hazard shows while its sound plays.
GameObject& sound(Transform& parent, const std::string& clip, uint32_t seed) {
    GameObject& s = node("Sound", parent, {});
    s.setTag(Tags::Sound);
    auto& src = s.addComponent<AudioSource>();
    // The seed gives each caller's noise its own variation. Hammers count from 31, springs from
    // 70, and the legs of a spider use 50 to 57, the same for every spider.
    src.clip = ClipSynth::noiseBurst(clip, 0.6f, seed);
    src.playOnAwake = true;
    src.spatialBlend = 1;
    src.maxDistance = 60;
    return s;
}

Quaternion yaw(float deg) { return Quaternion::euler(0, deg, 0); }

void turbine(const HazardData::Turbine& t, size_t i, Transform& parent, NavMeshGeometry& g) {
    GameObject& root = node("Turbine" + std::to_string(i), parent, t.position, yaw(t.heading));
    // At its lowest a blade tip is 0.9 above the base, whatever the blade length. Blades of 4 put
    // the hub at 4.9 and make the tower 5.5 high.
    const float hub = t.bladeLength + 0.9f; // the tips pass a car's roof height
    const Vector3 tower{1.0f, hub + 0.6f, 1.0f};
    GameObject& mast = part("Tower", root.transform(), {0, tower.y * 0.5f, 0}, tower, kSteel, true);
    mast.setTag(Tags::Hurdle);
    obstacle(g, mast, tower);
    part("Nacelle", root.transform(), {0, hub, 0.2f}, {1.2f, 1.2f, 2.2f}, kDark, false);
    // The rotor sits 1.5 ahead of the mast's axis. The mast reaches only 0.5 forward and the vanes
    // are 0.2 thick, so they turn clear of it.
    GameObject& rotor = node("Rotor", root.transform(), {0, hub, 1.5f});
    rotor.setTag(Tags::Hurdle);
    kinematic(rotor);
    // EnvHurdles also runs the hammers, the spider legs and the springs. The flag set here tells
    // it which of them this object is, and the speed goes in the field that belongs to that kind.
    auto& h = rotor.addComponent<EnvHurdles>();
    h.WindTurbine = true;
    h.WindTurbineSpeed = t.speed;
    part("Hub", rotor.transform(), {}, {0.8f, 0.8f, 0.6f}, kWarn, false);
    for (int b = 0; b < 3; ++b) {
        // Each blade stands along the rotor's up axis, turned about its forward axis.
        GameObject& arm = node("Blade" + std::to_string(b), rotor.transform(), {},
                               Quaternion::angleAxis(120.0f * static_cast<float>(b), Vector3::forward()));
        // Shifted out by half its length, so the vane's inner end lies on the rotor's axis and
        // turning the arm sweeps the full blade length.
        part("Vane", arm.transform(), {0, t.bladeLength * 0.5f, 0}, {0.7f, t.bladeLength, 0.2f},
             Color{0.9f, 0.9f, 0.92f, 1}, true);
    }
}

void hammer(const HazardData::Hammer& m, size_t i, Transform& parent, NavMeshGeometry& g) {
    const float arm = HazardData::kHammerArm;
    // Leaves the head's centre 1.2 above the floor when the arm hangs straight down. The head is
    // 1.4 high, so it then spans 0.5 to 1.9, the height of a car.
    const float pivot = arm + 1.2f;
    GameObject& root = node("Hammer" + std::to_string(i), parent, m.position, yaw(m.heading));
    // Half the distance between the post centres. The posts' inner faces are at 2.3 and the head
    // reaches 1.1 to each side, which leaves 1.2 free on either hand.
    const float halfGap = 2.6f;
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 size{0.6f, pivot + 0.4f, 0.6f};
        GameObject& post = part(side < 0 ? "PostLeft" : "PostRight", root.transform(), {side * halfGap, size.y * 0.5f, 0},
                                size, kDark, true);
        obstacle(g, post, size);
    }
    part("Beam", root.transform(), {0, pivot + 0.3f, 0}, {halfGap * 2 + 0.6f, 0.5f, 0.6f}, kDark, false);
    // The node sits at the pivot with the rod and head hanging below it, so rotating it alone
    // swings the hammer.
    GameObject& swing = node("Arm", root.transform(), {0, pivot, 0});
    swing.setTag(Tags::Hurdle);
    kinematic(swing);
    auto& h = swing.addComponent<EnvHurdles>();
    h.hammer = true;
    h.hammerSpeed = m.speed;
    h.audio = &sound(swing.transform(), "hammer-clank", static_cast<uint32_t>(31 + i));
    part("Rod", swing.transform(), {0, -arm * 0.5f, 0}, {0.25f, arm, 0.25f}, kSteel, false);
    // Only the head collides, so that one pass is one trigger contact.
    part("Head", swing.transform(), {0, -arm, 0}, {2.2f, 1.4f, 1.4f}, Color{0.6f, 0.12f, 0.1f, 1}, true);
    // The triggers that turn it back, at both ends of its swing.
    const float a = (m.swing + 8.0f) * Mathf::Deg2Rad;
    // The ends lie on the circle the head's centre follows, 8 degrees past the swing in the data.
    // A swing of 52 gives 60 degrees: half an arm below the pivot and 0.866 of an arm to the front
    // or back. They hang on the root, not on the arm, or they would swing along and never be met.
    for (float side : {-1.0f, 1.0f}) {
        GameObject& end = node(side < 0 ? "TurnBack" : "TurnFront", root.transform(),
                               {0, pivot - arm * std::cos(a), side * arm * std::sin(a)});
        trigger(end, {1.0f, 1.0f, 1.0f});
    }
}

// Lays out a body on eight legs, each a rigid bar turning at the hip. The leg's length and resting
// angle are worked out once from the hip height and the reach, and the legs and their markers all
// use them, so a change to either measure moves both together.
void spider(const HazardData::Spider& s, size_t i, Transform& parent) {
    GameObject& root = node("Spider" + std::to_string(i), parent, s.position, yaw(s.heading));
    auto& spider = root.addComponent<SpiderController>();
    // The player inside this box makes the landings shake the camera.
    trigger(root, {2 * HazardData::kSpiderReach + 6, 4, 2 * HazardData::kSpiderReach + 6}, {0, 2, 0});
    const float hipY = 3.4f, hipR = 1.4f;
    // Drawn only: it is out of a car's reach, and a collider round the hips would touch every
    // leg at every step.
    part("Body", root.transform(), {0, hipY, 0}, {3.2f, 1.6f, 3.6f}, Color{0.15f, 0.1f, 0.12f, 1}, false);
    part("Head", root.transform(), {0, hipY + 0.1f, 2.3f}, {1.6f, 1.1f, 1.2f}, Color{0.25f, 0.08f, 0.08f, 1}, false);
    for (float side : {-0.4f, 0.4f})
        part("Eye", root.transform(), {side, hipY + 0.35f, 2.95f}, {0.3f, 0.3f, 0.1f}, Color{1, 0.2f, 0.1f, 1}, false);

    const float reach = HazardData::kSpiderReach - hipR; // hip to foot, along the ground
    const float restFootY = 0.6f;
    // The leg is the long side of a right triangle from hip to foot. With a ground reach of 4 and
    // a drop of 2.8, it is about 4.88 long and rests about 35 degrees below the horizontal.
    const float length = std::sqrt(reach * reach + (hipY - restFootY) * (hipY - restFootY));
    const float rest = std::atan2(hipY - restFootY, reach) * Mathf::Rad2Deg; // below the horizontal
    const float lift = 32.0f;
    const float kFoot = 1.2f; // length of the foot along the leg
    // Pointers to the controller's eight separate fields, so that the loop can fill them by index:
    // leg k goes into the field numbered k + 1.
    Ref<EnvHurdles>* slots[8] = {&spider.spiderLeg1, &spider.spiderLeg2, &spider.spiderLeg3, &spider.spiderLeg4,
                                 &spider.spiderLeg5, &spider.spiderLeg6, &spider.spiderLeg7, &spider.spiderLeg8};
    // Legs 1, 3, 6 and 8 are set 1: two on each side, crossed, as a spider walks.
    const float angles[8] = {35, 75, 105, 145, -35, -75, -105, -145};
    for (int k = 0; k < 8; ++k) {
        const float a = angles[k];
        // Angles count from the spider's forward axis, positive to its right. So legs 1 to 4 stand
        // on the right and 5 to 8 on the left, front to back on both sides.
        const Vector3 out{std::sin(a * Mathf::Deg2Rad), 0, std::cos(a * Mathf::Deg2Rad)};
        const Vector3 hip = out * hipR + Vector3{0, hipY, 0};
        // The leg points out along its local back axis; turning about its right axis lifts it.
        const Quaternion facing = yaw(a + 180.0f);
        // The tilt is applied first and the facing after it, so the leg tilts about its own right
        // axis. The minus sign lowers the foot below the hip; a plus would raise it by the same
        // angle.
        GameObject& leg = node("Leg" + std::to_string(k + 1), root.transform(), hip,
                               facing * Quaternion::angleAxis(-rest, Vector3::right()));
        leg.setTag(Tags::SpiderHurdle);
        kinematic(leg);
        // Only the foot collides: a whole leg was a ramp up to the hips, where a car that drove up it
        // sat for good with its wheels in the air. A foot is too short to lift a car off the floor,
        // and it still stamps and meets the markers as the whole leg did.
        part("Limb", leg.transform(), {0, 0, -(length - kFoot) * 0.5f}, {0.45f, 0.45f, length - kFoot},
             Color{0.2f, 0.14f, 0.16f, 1}, false);
        // Fills the last 1.2 of the leg, just where the limb stops. On a leg of 4.88 the limb runs
        // from 0 to 3.68 and the foot from there to the end.
        part("Foot", leg.transform(), {0, 0, -length + kFoot * 0.5f}, {0.45f, 0.45f, kFoot},
             Color{0.3f, 0.1f, 0.1f, 1}, true);
        // A leg carries the hammer flag as well as its own, and both have to be set. The link to
        // the controller ties the leg to the spider it belongs to.
        auto& h = leg.addComponent<EnvHurdles>();
        h.hammer = true;
        h.spiderLeg = true;
        h.spiderLegSpeed = s.legSpeed;
        h.spidercontrollerobj = &spider;
        h.audio = &sound(leg.transform(), "spider-stamp", static_cast<uint32_t>(50 + k));
        *slots[k] = &h;
        // Its markers where the foot passes: "Down" a little below where it rests, "Up" at the
        // top of its lift.
        auto footAt = [&](float below) {
            // Gives the point the leg's end reaches at an angle below the horizontal. For the 4.88
            // leg, "Down" at 40 degrees is about 0.26 above the floor and "Up" at 3 degrees about
            // 3.14.
            const float r = below * Mathf::Deg2Rad;
            return hip + out * (length * std::cos(r)) + Vector3{0, -length * std::sin(r), 0};
        };
        // Both markers belong to the spider's root, not to the leg, so they keep still while the
        // foot travels between them.
        GameObject& downMark = node("Down" + std::to_string(k + 1), root.transform(), footAt(rest + 5.0f), facing);
        downMark.setTag(Tags::Down);
        trigger(downMark, {0.8f, 0.3f, 0.8f});
        GameObject& upMark = node("Up" + std::to_string(k + 1), root.transform(), footAt(rest - lift), facing);
        upMark.setTag(Tags::Up);
        trigger(upMark, {0.8f, 0.3f, 0.8f});
    }
    // Set 2 starting means set2Running is true and spiderLegDown is true on legs 1, 3, 6 and 8 and
    // false on the others; set 1 starting is the reverse. Values other than 1 and 2 leave both
    // running flags false, but the legs are still marked as if set 1 started.
    const bool one = s.startingSet == 1, two = s.startingSet == 2;
    spider.set1Running = one;
    spider.set2Running = two;
    // The set that walks first is released; with no set walking, set 1 walks and never changes.
    for (auto* l : {&spider.spiderLeg1, &spider.spiderLeg3, &spider.spiderLeg6, &spider.spiderLeg8})
        (*l)->spiderLegDown = two;
    // Must be the opposite of the loop above, so that one set is held while the other is free.
    for (auto* l : {&spider.spiderLeg2, &spider.spiderLeg4, &spider.spiderLeg5, &spider.spiderLeg7})
        (*l)->spiderLegDown = !two;
}

void spring(const Vector3& p, size_t i, Transform& parent) {
    const float side = HazardData::kSpringSide;
    GameObject& root = node("Spring" + std::to_string(i), parent, p);
    auto& h = root.addComponent<EnvHurdles>();
    h.spring = true;
    // Spans heights 0.25 to 1.45, starting just above the pad's top at 0.2, so it is met by what
    // stands on the pad and not by the pad itself.
    trigger(root, {side, 1.2f, side}, {0, 0.85f, 0});
    GameObject& pad = part("Pad", root.transform(), {0, 0.1f, 0}, {side, 0.2f, side}, kWarn, true);
    pad.setTag(Tags::Hurdle);
    // Below the floor until it pops up.
    part("Coil", root.transform(), {0, -EnvHurdles::kSpringRise * 0.5f, 0}, {0.9f, EnvHurdles::kSpringRise, 0.9f},
         kSteel, false);
    h.audio = &sound(root.transform(), "spring-pop", static_cast<uint32_t>(70 + i));
}

// The preset goes in first, so that it cannot replace the colours given here. Callers change rate,
// speed or gravity on the returned system for the same reason.
ParticleSystem& effect(GameObject& o, ParticleSystem::Preset preset, const Color& from, const Color& to) {
    auto& fx = o.addComponent<ParticleSystem>();
    fx.applyPreset(preset);
    fx.startColor = from;
    fx.endColor = to;
    return fx;
}

// The trigger and its script share the root, and both particle objects are handed to the script.
// The area is not entered as an obstacle, so paths may lead through the water.
void water(const HazardData::Area& w, size_t i, Transform& parent) {
    GameObject& root = node("Water" + std::to_string(i), parent, w.position, yaw(w.heading));
    part("Surface", root.transform(), {0, 0.03f, 0}, {w.size[0], 0.06f, w.size[1]}, Color{0.15f, 0.35f, 0.6f, 1}, false);
    trigger(root, {w.size[0], 1.5f, w.size[1]}, {0, 0.8f, 0});
    auto& fx = root.addComponent<WaterEffectPartical>();
    GameObject& splash = node("Splash", root.transform(), {0, 0.3f, 0});
    auto& s = effect(splash, ParticleSystem::Preset::Dust, {0.75f, 0.85f, 1, 0.8f}, {0.6f, 0.75f, 1, 0});
    s.rate = 60;
    s.speed = 5;
    s.gravity = {0, -6, 0};
    fx.WaterParticals = &splash;
    GameObject& wake = node("Wake", root.transform(), {0, 0.15f, 0});
    auto& k = effect(wake, ParticleSystem::Preset::Smoke, {0.85f, 0.9f, 1, 0.5f}, {0.8f, 0.9f, 1, 0});
    k.rate = 25;
    k.speed = 0.6f;
    fx.WaterWake = &wake;
}

void killVolume(const HazardData::Area& v, size_t i, Transform& parent, NavMeshGeometry& g) {
    GameObject& root = node("KillVolume" + std::to_string(i), parent, v.position, yaw(v.heading));
    part("Pit", root.transform(), {0, 0.02f, 0}, {v.size[0], 0.04f, v.size[1]}, Color{0.55f, 0.05f, 0.02f, 1}, false);
    // The edge strips are centred on the border, so their 0.4 width lies half inside and half
    // outside the trigger. A car can touch the warning colour before it is in the volume.
    const float hx = v.size[0] * 0.5f, hz = v.size[1] * 0.5f;
    part("EdgeN", root.transform(), {0, 0.05f, hz}, {v.size[0], 0.1f, 0.4f}, kWarn, false);
    part("EdgeS", root.transform(), {0, 0.05f, -hz}, {v.size[0], 0.1f, 0.4f}, kWarn, false);
    part("EdgeE", root.transform(), {hx, 0.05f, 0}, {0.4f, 0.1f, v.size[1]}, kWarn, false);
    part("EdgeW", root.transform(), {-hx, 0.05f, 0}, {0.4f, 0.1f, v.size[1]}, kWarn, false);
    // Reaches from the floor to height 2, the same box that goes into the navigation geometry
    // below. Change the two together, or paths will no longer match the area that acts.
    trigger(root, {v.size[0], 2.0f, v.size[1]}, {0, 1.0f, 0});
    root.addComponent<DownCollider>();
    GameObject& glow = node("Embers", root.transform(), {0, 0.2f, 0});
    auto& fx = effect(glow, ParticleSystem::Preset::Fireball, {1, 0.4f, 0.1f, 0.6f}, {0.6f, 0.1f, 0.05f, 0});
    fx.rate = 6;
    // The opponents' paths go round it.
    g.addBox(root.transform().position() + Vector3{0, 1, 0}, {v.size[0], 2, v.size[1]}, root.transform().rotation(),
             NavMeshGeometry::kObstacle);
}

// Only the four corner posts are solid and entered as obstacles, so a car can drive in between
// them on any side and paths may cross the cage. The bars and roof are drawn at the top, without
// colliders.
void cage(const HazardData::Area& c, size_t i, Transform& parent, NavMeshGeometry& g) {
    GameObject& root = node("Cage" + std::to_string(i), parent, c.position, yaw(c.heading));
    const float hx = c.size[0] * 0.5f, hz = c.size[1] * 0.5f, top = 4.5f;
    const Color bars{0.35f, 0.3f, 0.25f, 1};
    int n = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const Vector3 size{0.4f, top, 0.4f};
            GameObject& post = part("Post" + std::to_string(n++), root.transform(), {sx * hx, top * 0.5f, sz * hz}, size,
                                    bars, true);
            obstacle(g, post, size);
        }
    for (float sz : {-1.0f, 1.0f}) part("Bar", root.transform(), {0, top, sz * hz}, {c.size[0], 0.3f, 0.3f}, bars, false);
    for (float sx : {-1.0f, 1.0f}) part("Bar", root.transform(), {sx * hx, top, 0}, {0.3f, 0.3f, c.size[1]}, bars, false);
    for (int k = 1; k < 4; ++k)
        part("Roof", root.transform(), {-hx + c.size[0] * static_cast<float>(k) / 4.0f, top, 0}, {0.2f, 0.2f, c.size[1]},
             bars, false);
    part("Mat", root.transform(), {0, 0.02f, 0}, {c.size[0] - 0.8f, 0.04f, c.size[1] - 0.8f},
         Color{0.25f, 0.3f, 0.35f, 1}, false);
    // The volume is its own object so that the cage tag marks the trigger and not the posts. It
    // ends 0.4 inside the line of the posts, so brushing a post from outside does not count as
    // being in the cage.
    GameObject& volume = node("Volume", root.transform(), {});
    volume.setTag(Tags::CageHurdle);
    trigger(volume, {c.size[0] - 0.8f, 3.0f, c.size[1] - 0.8f}, {0, 1.5f, 0});
}

void healthPickup(const std::array<float, 2>& at, size_t i, Transform& parent) {
    // The data give only x and z. The height is fixed at 1, which makes the 2 high trigger reach
    // down to the floor.
    GameObject& root = node("HealthPickup" + std::to_string(i), parent, {at[0], 1.0f, at[1]});
    trigger(root, {1.8f, 2.0f, 1.8f});
    const Color green{0.1f, 0.85f, 0.25f, 1};
    part("CrossUp", root.transform(), {}, {0.35f, 1.2f, 0.35f}, green, false);
    part("CrossSide", root.transform(), {}, {1.2f, 0.35f, 0.35f}, green, false);
    part("CrossFront", root.transform(), {}, {0.35f, 0.35f, 1.2f}, green, false);
    auto& pick = root.addComponent<healthactive>();
    // The sound lives beside the pick-up, which hides when taken.
    GameObject& s = node("HealthSound" + std::to_string(i), parent, {at[0], 1.0f, at[1]});
    auto& src = s.addComponent<AudioSource>();
    src.clip = ClipSynth::tone("health-up", 880, 0.4f);
    src.spatialBlend = 1;
    pick.power_sound = &src;
}

void respawn(const HazardData::RespawnArea& r, size_t i, Transform& parent) {
    GameObject& root = node("RespawnArea" + std::to_string(i), parent, r.area.position, yaw(r.area.heading));
    part("Plate", root.transform(), {0, 0.02f, 0}, {r.area.size[0], 0.04f, r.area.size[1]},
         Color{0.3f, 0.2f, 0.5f, 1}, false);
    trigger(root, {r.area.size[0], 1.0f, r.area.size[1]}, {0, 0.5f, 0});
    // The target hangs on the parent, not on the plate, so its position is read in the same frame
    // as the area's own and the plate's heading does not turn it.
    GameObject& target = node("RespawnNode" + std::to_string(i), parent, r.node);
    root.addComponent<Respawn>().RespawnNode = &target;
}

} // namespace

// The parent must already be in its final place, because obstacles are written in world
// coordinates. With no hazards nothing is created, not even the root. Indexes start at 0 for each
// kind and serve as the name suffix, and for hammers and springs also as the offset of the sound
// seed.
void HazardBuilder::build(const HazardData& h, Transform& parent, NavMeshGeometry& g) {
    if (h.empty()) return;
    Transform& root = GameObject::create("Hazards", &parent).transform();
    for (size_t i = 0; i < h.turbines.size(); ++i) turbine(h.turbines[i], i, root, g);
    for (size_t i = 0; i < h.hammers.size(); ++i) hammer(h.hammers[i], i, root, g);
    for (size_t i = 0; i < h.spiders.size(); ++i) spider(h.spiders[i], i, root);
    for (size_t i = 0; i < h.springs.size(); ++i) spring(h.springs[i], i, root);
    for (size_t i = 0; i < h.water.size(); ++i) water(h.water[i], i, root);
    for (size_t i = 0; i < h.killVolumes.size(); ++i) killVolume(h.killVolumes[i], i, root, g);
    for (size_t i = 0; i < h.cages.size(); ++i) cage(h.cages[i], i, root, g);
    for (size_t i = 0; i < h.healthPickups.size(); ++i) healthPickup(h.healthPickups[i], i, root);
    for (size_t i = 0; i < h.respawns.size(); ++i) respawn(h.respawns[i], i, root);
}
