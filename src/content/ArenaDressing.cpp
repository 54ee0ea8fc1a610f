#include "content/ArenaDressing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "content/ArenaData.h"
#include "content/CrowdPictures.h"
#include "content/DressingMesh.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTexture.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkinTexture.h"

using namespace engine;
using Frame = DressingMesh::Frame;

namespace {

constexpr int kGroundTexels = 256, kPropTexels = 128;
constexpr float kTyreRise = 0.3f; // one tyre lying flat
// Sides round a tyre column. The tread and the smooth normals make six read as round from
// a car length away, and the walls are most of the arena's triangles.
constexpr int kTyreSides = 6;

Color rgb(const std::array<float, 3>& c, float a = 1) { return {c[0], c[1], c[2], a}; }

// The metres one texel covers on props and walls (ground: the arena's own figure).
float uvPerMetre(float texelMetres, int texels) { return 1.0f / (texelMetres * static_cast<float>(texels)); }

Quaternion yaw(float deg) { return Quaternion::euler(0, deg, 0); }

// One renderer for a collected mesh; nothing when nothing was collected.
// Scenery round the arena is cut into this many wedges, so what is behind the camera is
// left out of the frame (a few more draws, far fewer triangles). A piece of a few triangles
// (the ground box, a pad) stays whole: cutting it would only add draws.
constexpr int kWedges = 8;
constexpr size_t kWedgeFrom = 96; // triangles

// Renderers for a collected mesh, one per wedge it reaches; nothing when nothing was collected.
void show(Transform& parent, const std::string& name, const DressingMesh& m, std::shared_ptr<Material> mat,
          const Color& color = Color::white(), bool shadows = true) {
    if (m.empty()) return;
    auto pieces = m.triangleCount() >= kWedgeFrom ? m.wedges(kWedges) : std::vector<std::shared_ptr<Mesh>>{m.mesh()};
    for (auto& piece : pieces) {
        GameObject& o = GameObject::create(name, &parent);
        o.addComponent<MeshFilter>().mesh = std::move(piece);
        auto& r = o.addComponent<MeshRenderer>();
        r.color = color;
        r.sharedMaterial = mat;
        r.castShadows = shadows;
    }
}

void hide(Transform& arena, const std::string& name) {
    if (Transform* t = arena.find(name))
        if (auto* r = t->gameObject().getComponent<MeshRenderer>()) r->setEnabled(false);
}

// The meshes of one arena, one per material.
struct Pieces {
    DressingMesh rubber, paintRed, paintWhite, concrete, sheet, steel, wood, woodDark, stripes, lamps, ground;
    std::map<std::string, DressingMesh> patchesSoft, patchesHard;
    std::vector<std::pair<DressingMesh, Color>> tinted; // containers and plain boxes, by colour
};

// Tyre columns filling a footprint (x across, z along), stacked to `height`; the top tyre of
// each column is painted, red and white in turn.
void tyreBlock(Pieces& p, const Frame& f, float width, float length, float height) {
    const float d = std::clamp(std::min(width, length), 0.5f, 1.0f);
    const int nx = std::max(1, static_cast<int>(std::floor(width / d + 0.01f)));
    const int nz = std::max(1, static_cast<int>(std::floor(length / d + 0.01f)));
    const float sx = width / static_cast<float>(nx), sz = length / static_cast<float>(nz);
    const float r = std::min(sx, sz) * 0.5f * 0.99f;
    const int count = std::max(1, static_cast<int>(std::lround(height / kTyreRise)));
    const float rise = height / static_cast<float>(count);
    for (int ix = 0; ix < nx; ++ix)
        for (int iz = 0; iz < nz; ++iz) {
            const Vector3 local{(static_cast<float>(ix) + 0.5f) * sx - width * 0.5f, 0, (static_cast<float>(iz) + 0.5f) * sz - length * 0.5f};
            const Frame at{f.position + f.rotation * local, f.rotation};
            // A plain column: each tyre's tread and the gaps between them are in its picture
            // and normal map (one tread per tyre's rise), which costs far fewer triangles
            // than modelling every bulge.
            const float top = rise * static_cast<float>(count - 1);
            // Neither end of the column shows: it stands on the ground under its top tyre.
            if (count > 1) p.rubber.lathe(at, {{r, 0}, {r, top}}, kTyreSides, DressingMesh::Caps::None, 3, 1 / rise);
            DressingMesh& paint = (ix + iz) % 2 ? p.paintWhite : p.paintRed;
            paint.lathe({at.position + Vector3{0, top, 0}, at.rotation}, {{r, 0}, {r, rise}}, kTyreSides,
                        count > 1 ? DressingMesh::Caps::Top : DressingMesh::Caps::Both, 3, 1 / rise);
        }
}

// One fence box (x across, y up, z along, its base at the frame) in the arena's wall style.
void wall(Pieces& p, const std::string& style, const Frame& f, float thickness, float height, float length) {
    auto at = [&](const Vector3& local) { return Frame{f.position + f.rotation * local, f.rotation}; };
    if (style == "tyres") {
        tyreBlock(p, f, thickness, length, height);
    } else if (style == "concrete") {
        // Cast panels with a coping on top, ribs at the joints and a striped foot.
        p.concrete.box(at({0, height * 0.5f, 0}), {thickness, height, length});
        p.concrete.box(at({0, height - 0.07f, 0}), {thickness + 0.14f, 0.14f, length});
        const int joints = std::max(1, static_cast<int>(length / 4.0f));
        for (int j = 1; j < joints; ++j) {
            const float z = length * (static_cast<float>(j) / static_cast<float>(joints) - 0.5f);
            p.concrete.box(at({0, height * 0.5f - 0.07f, z}), {thickness + 0.08f, height - 0.14f, 0.3f});
        }
        p.stripes.box(at({0, 0.25f, 0}), {thickness + 0.04f, 0.5f, length});
    } else if (style == "sheets") {
        // Sheet steel on both faces between posts, on a concrete kerb, under a capping rail.
        const float kerb = std::min(0.6f, height * 0.3f);
        p.concrete.box(at({0, kerb * 0.5f, 0}), {thickness + 0.06f, kerb, length});
        for (float side : {-1.0f, 1.0f})
            p.sheet.box(at({side * (thickness * 0.5f - 0.02f), (kerb + height) * 0.5f, 0}), {0.04f, height - kerb, length});
        p.steel.box(at({0, height - 0.06f, 0}), {thickness + 0.1f, 0.12f, length});
        const int posts = std::max(1, static_cast<int>(length / 3.0f));
        for (int j = 0; j <= posts; ++j) {
            const float z = length * (static_cast<float>(j) / static_cast<float>(posts) - 0.5f);
            p.steel.box(at({0, height * 0.5f, z}), {thickness + 0.12f, height, 0.16f});
        }
    } else {
        p.concrete.box(at({0, height * 0.5f, 0}), {thickness, height, length});
    }
}

void prop(Pieces& p, const ArenaData::Prop& pr, const std::string& look) {
    const Vector3 s = pr.size;
    const Frame f{pr.position, yaw(pr.heading)};
    auto at = [&](const Vector3& local) { return Frame{f.position + f.rotation * local, f.rotation}; };
    if (look == "crates") {
        // Crates stacked to fill the box exactly, in two woods.
        const int nx = std::max(1, static_cast<int>(std::lround(s.x / 1.3f)));
        const int ny = std::max(1, static_cast<int>(std::lround(s.y / 1.0f)));
        const int nz = std::max(1, static_cast<int>(std::lround(s.z / 1.3f)));
        const Vector3 cell{s.x / static_cast<float>(nx), s.y / static_cast<float>(ny), s.z / static_cast<float>(nz)};
        for (int ix = 0; ix < nx; ++ix)
            for (int iy = 0; iy < ny; ++iy)
                for (int iz = 0; iz < nz; ++iz) {
                    const Vector3 c{(static_cast<float>(ix) + 0.5f) * cell.x - s.x * 0.5f, (static_cast<float>(iy) + 0.5f) * cell.y,
                                    (static_cast<float>(iz) + 0.5f) * cell.z - s.z * 0.5f};
                    DressingMesh& m = (ix + iy * 2 + iz) % 3 == 0 ? p.woodDark : p.wood;
                    m.box(at(c), {cell.x * 0.97f, cell.y * 0.98f, cell.z * 0.97f}, true);
                    // Corner battens make each crate read as one.
                    for (float sx : {-1.0f, 1.0f})
                        for (float sz : {-1.0f, 1.0f})
                            p.woodDark.box(at(c + Vector3{sx * cell.x * 0.46f, 0, sz * cell.z * 0.46f}), {0.1f, cell.y * 0.98f, 0.1f});
                }
    } else if (look == "container") {
        DressingMesh m;
        m.uvPerMetre = p.sheet.uvPerMetre;
        m.box(at({0, s.y * 0.5f, 0}), {s.x * 0.98f, s.y * 0.97f, s.z * 0.98f});
        // Frame: corner posts and rails, in the steel.
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) p.steel.box(at({sx * (s.x * 0.5f - 0.08f), s.y * 0.5f, sz * (s.z * 0.5f - 0.08f)}), {0.16f, s.y, 0.16f});
        for (float y : {0.06f, s.y - 0.06f}) {
            for (float sz : {-1.0f, 1.0f}) p.steel.box(at({0, y, sz * (s.z * 0.5f - 0.08f)}), {s.x, 0.12f, 0.16f});
            for (float sx : {-1.0f, 1.0f}) p.steel.box(at({sx * (s.x * 0.5f - 0.08f), y, 0}), {0.16f, 0.12f, s.z});
        }
        p.tinted.emplace_back(std::move(m), rgb(pr.color));
    } else if (look == "concrete") {
        p.concrete.box(at({0, s.y * 0.5f, 0}), s);
        // A striped band round its top edge (its own top sits inside the block).
        p.stripes.box(at({0, s.y - 0.2f, 0}), {s.x + 0.03f, 0.3f, s.z + 0.03f});
    } else if (look == "barrier") {
        // A safety-barrier profile along the box's longer side.
        const bool alongX = s.x > s.z;
        const float w = alongX ? s.z : s.x, len = alongX ? s.x : s.z, h = s.y;
        const Frame g{f.position, f.rotation * yaw(alongX ? 90.0f : 0.0f)};
        p.concrete.extrude(g, {{-w * 0.5f, 0}, {w * 0.5f, 0}, {w * 0.5f, h * 0.12f}, {w * 0.36f, h * 0.4f}, {w * 0.22f, h},
                               {-w * 0.22f, h}, {-w * 0.36f, h * 0.4f}, {-w * 0.5f, h * 0.12f}}, len);
        p.stripes.box({g.position + g.rotation * Vector3{0, h - 0.12f, 0}, g.rotation}, {w * 0.46f, 0.2f, len + 0.01f});
    } else if (look == "tyres") {
        tyreBlock(p, f, s.x, s.z, s.y);
    } else {
        DressingMesh m;
        m.uvPerMetre = p.sheet.uvPerMetre;
        m.box(at({0, s.y * 0.5f, 0}), s);
        p.tinted.emplace_back(std::move(m), rgb(pr.color));
    }
}

// An oil drum of the prop's box, centred like its collider: ribbed steel, a painted band.
std::shared_ptr<Mesh> drumMesh(const Vector3& size) {
    const float r = std::min(size.x, size.z) * 0.5f * 0.96f, h = size.y, y0 = -h * 0.5f;
    std::vector<std::pair<float, float>> prof{{r * 0.97f, y0}, {r, y0 + 0.04f}};
    for (float t : {0.33f, 0.66f}) {
        prof.push_back({r, y0 + h * t - 0.05f});
        prof.push_back({r * 1.035f, y0 + h * t});
        prof.push_back({r, y0 + h * t + 0.05f});
    }
    prof.push_back({r, y0 + h - 0.04f});
    prof.push_back({r * 0.97f, y0 + h});
    DressingMesh m;
    m.uvPerMetre = 1.0f / (2 * 3.14159f * r); // the picture once round
    m.lathe({}, prof, 16);
    return m.mesh();
}

void mast(Pieces& p, const DressingData::Mast& m) {
    const Vector3 foot{m.position[0], 0, m.position[1]};
    const float heading = std::atan2(-m.position[0], -m.position[1]) * Mathf::Rad2Deg;
    const Quaternion face = yaw(heading);
    p.concrete.box({foot + Vector3{0, 0.3f, 0}, face}, {1.2f, 0.6f, 1.2f});
    p.steel.lathe({foot, face}, {{0.32f, 0}, {0.28f, m.height * 0.5f}, {0.18f, m.height}}, 10);
    // The lamp head leans toward the arena; lamps on its inner face.
    const Quaternion tilt = face * Quaternion::euler(20, 0, 0);
    const Vector3 head = foot + Vector3{0, m.height + 0.6f, 0};
    p.steel.box({head, tilt}, {4.4f, 1.8f, 0.3f});
    p.steel.box({foot + Vector3{0, m.height + 0.1f, 0}, face}, {0.4f, 0.6f, 0.4f});
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) {
            const Vector3 local{(static_cast<float>(col) - 1.5f) * 1.05f, (static_cast<float>(row) - 0.5f) * 0.85f, 0.18f};
            p.lamps.box({head + tilt * local, tilt}, {0.9f, 0.7f, 0.1f});
        }
}

} // namespace

bool ArenaDressing::wanted() { return RenderSystem::drawing(); }

std::shared_ptr<Material> ArenaDressing::material(const std::string& surface, uint32_t seed, const Color& tint, bool ragged) {
    static std::mutex lock;
    static std::map<std::tuple<std::string, uint32_t, float, float, float, float, bool>, std::shared_ptr<Material>> made;
    std::lock_guard<std::mutex> hold(lock);
    auto key = std::make_tuple(surface, seed, tint.r, tint.g, tint.b, tint.a, ragged);
    auto& m = made[key];
    if (m) return m;
    m = std::make_shared<Material>();
    m->color = tint;
    ProceduralTexture::Kind kind;
    if (ProceduralTexture::parse(surface, kind)) {
        const int size = ragged ? 2 * kGroundTexels : kind == ProceduralTexture::Kind::PackedDirt || kind == ProceduralTexture::Kind::Mud ||
                                 kind == ProceduralTexture::Kind::Concrete || kind == ProceduralTexture::Kind::Asphalt
                             ? kGroundTexels
                             : kPropTexels;
        auto maps = ProceduralTexture::shared(kind, seed, size, ragged);
        m->mainTexture = maps.albedo;
        m->normalTexture = maps.normal;
        m->gloss = kind == ProceduralTexture::Kind::Metal || kind == ProceduralTexture::Kind::Corrugated ? 0.5f
                   : kind == ProceduralTexture::Kind::Mud                                                ? 0.45f
                   : kind == ProceduralTexture::Kind::TyreRubber                                         ? 0.15f
                                                                                                         : 0.1f;
    }
    return m;
}

GameObject& ArenaDressing::build(const ArenaData& a, Transform& arena) {
    GameObject& root = GameObject::create("Dressing", &arena);
    Transform& rt = root.transform();
    const DressingData& d = a.dressing;
    const uint32_t seed = d.seed;

    Pieces p;
    const float propUv = uvPerMetre(0.012f, kPropTexels); // ~1.5 m per picture on walls and props
    for (DressingMesh* m : {&p.rubber, &p.paintRed, &p.paintWhite, &p.concrete, &p.sheet, &p.steel, &p.wood, &p.woodDark, &p.lamps})
        m->uvPerMetre = propUv;
    p.concrete.uvPerMetre = uvPerMetre(0.02f, kGroundTexels);
    p.stripes.uvPerMetre = 0.5f;

    // Ground: the floor box in the arena's surface, its picture repeating every few metres.
    p.ground.uvPerMetre = uvPerMetre(d.texelMetres, kGroundTexels);
    p.ground.box({{0, -0.5f, 0}}, {a.floorSize[0], 1.0f, a.floorSize[1]});
    show(rt, "Ground", p.ground, material(d.ground, seed), Color::white(), false);
    hide(arena, "Floor");

    // Patches lie just above the ground, each a little above the one before so none flickers.
    for (size_t i = 0; i < d.patches.size(); ++i) {
        const auto& pa = d.patches[i];
        const bool soft = pa.surface == "mud" || pa.surface == "packedDirt";
        const Frame f{{pa.position[0], 0.015f + 0.004f * static_cast<float>(i % 8), pa.position[1]}, yaw(pa.heading)};
        DressingMesh& m = (soft ? p.patchesSoft : p.patchesHard)[pa.surface];
        if (soft) m.decal(f, pa.size[0], pa.size[1]);
        else {
            m.uvPerMetre = uvPerMetre(0.02f, kGroundTexels);
            m.box({f.position - Vector3{0, 0.01f, 0}, f.rotation}, {pa.size[0], 0.02f, pa.size[1]});
        }
    }
    for (auto& [surface, m] : p.patchesSoft)
        show(rt, "Patch_" + surface, m, material(surface, seed + 3, Color::white(), true), Color(1, 1, 1, 0.999f), false);
    for (auto& [surface, m] : p.patchesHard) show(rt, "Pad_" + surface, m, material(surface, seed + 5), Color::white(), false);

    // Walls over the fence boxes, measured the way the builder measured them.
    const size_t n = a.fencePoints.size();
    for (size_t i = 0; i < n; ++i) {
        auto [x0, z0] = a.fencePoints[i];
        auto [x1, z1] = a.fencePoints[(i + 1) % n];
        const float dx = x1 - x0, dz = z1 - z0;
        const float len = std::sqrt(dx * dx + dz * dz) + a.fenceThickness;
        const float heading = std::atan2(dx, dz) * Mathf::Rad2Deg;
        wall(p, d.walls, {{(x0 + x1) * 0.5f, 0, (z0 + z1) * 0.5f}, yaw(heading)}, a.fenceThickness, a.fenceHeight, len);
        hide(arena, "Fence" + std::to_string(i));
    }

    for (size_t i = 0; i < a.props.size(); ++i) {
        const auto& pr = a.props[i];
        if (pr.kind == "drum") {
            // The drum's look is its "Oil" child, which the blast hides: reshape that.
            Transform* drum = arena.find("Drum" + std::to_string(i));
            Transform* oil = drum ? drum->find("Oil") : nullptr;
            if (!oil) continue;
            if (auto* filter = oil->gameObject().getComponent<MeshFilter>()) filter->mesh = drumMesh(pr.size);
            if (auto* r = oil->gameObject().getComponent<MeshRenderer>()) {
                r->sharedMaterial = material("metal", seed + 11);
                r->color = rgb(pr.color);
            }
            continue;
        }
        prop(p, pr, i < d.propLooks.size() ? d.propLooks[i] : "plain");
        hide(arena, "Prop" + std::to_string(i));
    }

    for (const auto& m : d.masts) mast(p, m);

    show(rt, "TyreRubber", p.rubber, material("tyreRubber", seed));
    // Painted tyres: the paint's own weathered look, not the rubber's.
    show(rt, "TyrePaintRed", p.paintRed, material("metal", seed + 9), Color(0.85f, 0.14f, 0.1f));
    show(rt, "TyrePaintWhite", p.paintWhite, material("metal", seed + 9), Color(0.95f, 0.95f, 0.92f));
    show(rt, "Concrete", p.concrete, material("concrete", seed + 1));
    show(rt, "SheetSteel", p.sheet, material("corrugated", seed), rgb(a.fenceColor));
    show(rt, "Steel", p.steel, material("metal", seed + 2), Color(0.45f, 0.47f, 0.5f));
    show(rt, "Wood", p.wood, material("wood", seed));
    show(rt, "WoodDark", p.woodDark, material("wood", seed + 1), Color(0.7f, 0.62f, 0.55f));
    auto stripes = std::make_shared<Material>();
    stripes->mainTexture = CrowdPictures::banner({0.95f, 0.75f, 0.1f}, {0.08f, 0.08f, 0.08f});
    show(rt, "Stripes", p.stripes, stripes);
    for (size_t i = 0; i < p.tinted.size(); ++i)
        show(rt, "Painted" + std::to_string(i), p.tinted[i].first, material("corrugated", seed + 7), p.tinted[i].second);
    // After dark each mast throws a pool of its light on the ground toward the middle:
    // see-through, so it lifts the ground it lies on (the lamps' glow adds to it).
    if (a.sky != "day" && !d.masts.empty()) {
        DressingMesh pools;
        for (size_t i = 0; i < d.masts.size(); ++i) {
            const auto& m = d.masts[i];
            const float dist = std::hypot(m.position[0], m.position[1]);
            const float reach = std::min(m.height * 1.3f, dist), radius = m.height * 1.2f;
            const float k = dist > 0 ? (dist - reach) / dist : 0;
            pools.decal({{m.position[0] * k, 0.035f + 0.002f * static_cast<float>(i % 4), m.position[1] * k}}, radius * 2, radius * 2);
        }
        auto light = std::make_shared<Material>();
        light->mainTexture = ProceduralTexture::glow(64);
        light->emissive = Color(d.lampColor[0] * 0.3f, d.lampColor[1] * 0.3f, d.lampColor[2] * 0.3f, 1);
        show(rt, "LightPools", pools, light, rgb(d.lampColor, 0.55f), false);
        // And each lamp head lights what drives under it (the renderer takes the first eight).
        for (const auto& m : d.masts) {
            const float dist = std::hypot(m.position[0], m.position[1]);
            const float in = dist > 0 ? std::min(4.0f, dist) / dist : 0;
            const Vector3 head{m.position[0] * (1 - in), m.height, m.position[1] * (1 - in)};
            RenderSettings::addPointLight(head, rgb(d.lampColor, 1.6f), m.height * 2.6f);
        }
    }
    if (!p.lamps.empty()) {
        auto lamp = std::make_shared<Material>();
        lamp->emissive = rgb(d.lampColor);
        lamp->gloss = 0.8f;
        show(rt, "Lamps", p.lamps, lamp, rgb(d.lampColor), false);
    }
    return root;
}
