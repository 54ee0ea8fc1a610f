/*
 * Builds the match's props and effects from scene objects. A drum, barrel or tyre gets a box
 * collider on the object itself, a drawn cylinder from upright() on a child, and its behaviour
 * from added components. loose() gives barrels and tyres a body that can be shoved, while
 * makeExplosive() adds the blast, the sound and the damage probe to a drum made here or by an
 * arena. Parts are wired by direct reference and by the child name "Oil", so a drum's look must
 * exist before makeExplosive() runs.
 */
#include "content/LevelProps.h"

#include "content/ArenaDressing.h"
#include "content/DressingMesh.h"
#include "content/SceneParts.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipSynth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ExplosionFlash.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/state/Tags.h"
#include "game/vehicles/HitColliderEffect.h"
#include "game/vehicles/ProbesDamage.h"
#include "game/vehicles/UIDamageText.h"
#include "game/vehicles/tyrecollision.h"

using namespace engine;

namespace {

// These sizes feed both the mesh and the box collider, so a change here keeps what is drawn and
// what is hit in step.
constexpr float kDrumRadius = 0.5f, kDrumHeight = 1.3f;
constexpr float kBarrelRadius = 0.45f, kBarrelHeight = 1.1f;
constexpr float kTyreRadius = 0.4f, kTyreWidth = 0.3f;

// A standing cylinder: the wheel primitive runs along X, so it is turned upright. Where
// something draws it is a textured cylinder of the same place and size in `surface`.
GameObject& upright(GameObject& parent, const std::string& name, float radius, float height, const Color& c,
                    const char* surface = "metal") {
    GameObject& o = child(parent, name);
    // A quarter turn about Z points the local X axis up. Children inherit it, so a part nested in
    // another upright() shape has to reset its own rotation, and its height is set along X.
    o.transform().setLocalRotation(Quaternion::euler(0, 0, 90));
    auto& r = o.addComponent<MeshRenderer>();
    r.color = c;
    if (!ArenaDressing::wanted()) {
        o.addComponent<MeshFilter>().mesh = MeshPrimitives::wheel(radius, height, 14);
        return o;
    }
    DressingMesh m;
    const Quaternion alongX = Quaternion::fromToRotation(Vector3::up(), Vector3::right());
    // A tyre's tread picture once across its width; other surfaces keep their scale.
    const bool tread = std::string(surface) == "tyreRubber";
    m.uvPerMetre = 1.0f;
    // The outline runs from 0 to height, so it starts half a height back to centre the cylinder on
    // the object. For a tyre 0.3 wide the last factor is 1 / 0.3 = 3.33, and 3.33 x 0.3 gives one
    // picture across the tread.
    m.lathe({alongX * Vector3{0, -height * 0.5f, 0}, alongX}, {{radius, 0}, {radius, height}}, 16, DressingMesh::Caps::Both, tread ? 3.0f : 2.0f,
            tread ? 1.0f / height : 1.0f);
    o.addComponent<MeshFilter>().mesh = m.mesh();
    r.sharedMaterial = ArenaDressing::material(surface, 5);
    // Wood and rubber pictures carry their own colour; metal is painted by the tint.
    if (std::string(surface) != "metal") r.color = Color::white();
    return o;
}

void particles(GameObject& o, ParticleSystem::Preset p) { o.addComponent<ParticleSystem>().applyPreset(p); }

std::shared_ptr<AudioClip> blastSound() {
    // The static keeps one clip, made on the first call and shared by the drums that follow.
    static const auto clip = ClipSynth::noiseBurst("DrumBlast", 1.1f, 61, {0.002f, 0.3f, 0.4f, 0.6f}, 0.85f);
    return clip;
}

void loose(GameObject& o, float mass) {
    auto& rb = o.addComponent<Rigidbody>();
    rb.setMass(mass);
    rb.setAngularDrag(0.5f);
    rb.setDrag(0.3f);
    // The kick ignores mass, so the lighter prop reacts more: as an impulse, 120 N·s gives a 40 kg
    // barrel 3 m/s and a 15 kg tyre 8 m/s.
    o.addComponent<tyrecollision>().force = LevelProps::kLooseKick;
}

} // namespace

void LevelProps::makeExplosive(GameObject& drum) {
    drum.setTag(Tags::Drum);
    GameObject& blast = child(drum, "Explosion");
    particles(blast, ParticleSystem::Preset::Explosion);
    particles(child(blast, "Fireball"), ParticleSystem::Preset::Fireball);
    blast.addComponent<ExplosionFlash>();
    auto& smoke = child(blast, "Smoke").addComponent<ParticleSystem>();
    smoke.applyPreset(ParticleSystem::Preset::Smoke);
    smoke.rate = 30;
    smoke.startSize = 1.2f;
    smoke.endSize = 4;
    // Hides the flash, fireball and smoke together until the blast is activated. The sound sits on
    // the drum itself, outside this branch, so it does not depend on the blast being active.
    blast.setActive(false);
    auto& sound = drum.addComponent<AudioSource>();
    sound.clip = blastSound();
    sound.spatialBlend = 1;
    sound.minDistance = 8;
    auto& probe = drum.addComponent<ProbesDamage>();
    probe.damage = kDrumDamage;
    probe.Explosion = &blast;
    // The drum's own look is what burns away. An arena drum is drawn by its root, so its look
    // moves onto a child that can go while the blast (another child) shows.
    Transform* oil = drum.transform().find("Oil");
    if (!oil) {
        auto* filter = drum.getComponent<MeshFilter>();
        auto* renderer = drum.getComponent<MeshRenderer>();
        // With neither an Oil child nor a drawn root there is no look to burn away; the probe
        // still has its damage and blast, but gets no oil_object.
        if (!filter || !renderer) return;
        GameObject& look = child(drum, "Oil");
        look.addComponent<MeshFilter>().mesh = filter->mesh;
        look.addComponent<MeshRenderer>().color = renderer->color;
        // Only the renderer is switched off: deactivating the root would hide the blast and the
        // new look with it.
        renderer->setEnabled(false);
        oil = &look.transform();
    }
    probe.oil_object = &oil->gameObject();
}

GameObject& LevelProps::drum(GameObject& parent, const std::string& name, const std::array<float, 2>& at) {
    GameObject& o = child(parent, name, {at[0], kDrumHeight * 0.5f, at[1]});
    o.addComponent<BoxCollider>().setSize({kDrumRadius * 2, kDrumHeight, kDrumRadius * 2});
    GameObject& oil = upright(o, "Oil", kDrumRadius, kDrumHeight, {0.75f, 0.12f, 0.08f, 1});
    // The band's parent is already upright, so the turn upright() added is taken back; otherwise
    // the band would lie across the drum.
    upright(oil, "Band", kDrumRadius * 1.03f, 0.12f, {0.9f, 0.8f, 0.2f, 1}).transform().setLocalRotation(Quaternion::identity());
    // Comes last because the Oil child must be there to be found; this root has no mesh to fall
    // back on.
    makeExplosive(o);
    return o;
}

GameObject& LevelProps::woodBarrel(GameObject& parent, const std::string& name, const std::array<float, 2>& at) {
    // One group, so the level can show or hide the barrel and its tyres together.
    GameObject& group = child(parent, name, {at[0], 0, at[1]});
    // Barrel and tyres are siblings with a body each, so one can roll off without dragging the
    // others along.
    GameObject& barrel = child(group, "Barrel", {0, kBarrelHeight * 0.5f, 0});
    barrel.setTag(Tags::Wood);
    barrel.addComponent<BoxCollider>().setSize({kBarrelRadius * 2, kBarrelHeight, kBarrelRadius * 2});
    GameObject& staves = upright(barrel, "Staves", kBarrelRadius, kBarrelHeight, {0.55f, 0.36f, 0.2f, 1}, "wood");
    for (float y : {-0.3f, 0.3f}) {
        GameObject& hoop = upright(staves, "Hoop", kBarrelRadius * 1.04f, 0.08f, {0.25f, 0.25f, 0.25f, 1});
        hoop.transform().setLocalRotation(Quaternion::identity());
        // The staves' X axis points up, so the height goes in the x slot.
        hoop.transform().setLocalPosition({y, 0, 0});
    }
    loose(barrel, kBarrelMass);
    // Tyres lying flat beside it, each on its own.
    for (int i = 0; i < kTyresPerBarrel; ++i) {
        // Tyres stand at x = 1.3 and 2.3. With radius 0.4 they cover 0.9 to 1.7 and 1.9 to 2.7,
        // clear of each other and of the barrel's edge at 0.45, so no colliders overlap at the
        // start.
        const float dx = 1.3f + 1.0f * static_cast<float>(i);
        GameObject& t = child(group, "Tyre" + std::to_string(i), {dx, kTyreWidth * 0.5f, 0.4f});
        t.addComponent<BoxCollider>().setSize({kTyreRadius * 2, kTyreWidth, kTyreRadius * 2});
        upright(t, "Rubber", kTyreRadius, kTyreWidth, {0.08f, 0.08f, 0.08f, 1}, "tyreRubber");
        loose(t, kTyreMass);
    }
    return group;
}

void LevelProps::fitSparks(GameObject& car, float width, float height, float length) {
    GameObject& volume = child(car, "HitCollider", {0, 0, length * 0.5f + 0.15f});
    auto& box = volume.addComponent<BoxCollider>();
    // The box is 0.5 deep around a point 0.15 past half the length: for a length of 4 it runs from
    // z = 1.9 to 2.4.
    box.setSize({width * 1.05f, height, 0.5f});
    box.setTrigger(true);
    GameObject& sparks = child(volume, "HitEffect");
    auto& fx = sparks.addComponent<ParticleSystem>();
    fx.applyPreset(ParticleSystem::Preset::Sparks);
    fx.direction = {0, 0.4f, 1};
    volume.addComponent<HitColliderEffect>().HitEffect = &sparks;
    // On the car's own layer: whatever looks past vehicles (obstacle rays, the camera) looks
    // past the volume too.
    volume.setLayer(car.layer());
    sparks.setLayer(car.layer());
}

Prefab LevelProps::damageNumber() {
    // The builder captures nothing, so the prefab can outlive this call without holding on to
    // scene objects.
    return Prefab{"DamageText", {}, Quaternion::identity(), [](GameObject& root) {
                      auto& rect = root.addComponent<RectTransform>();
                      rect.sizeDelta = {160, 48};
                      auto& text = root.addComponent<Text>();
                      text.fontSize = 40;
                      text.color = {1, 0.25f, 0.15f, 1};
                      root.addComponent<UIDamageText>();
                  }};
}
