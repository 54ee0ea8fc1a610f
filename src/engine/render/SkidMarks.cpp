/*
 * Turns reported slide points into ribbons of ground quads and fades them by moving their u along
 * an alpha ramp. addPoint() stores each accepted step as a quad in slots_, and writeSlot() copies
 * it to the mesh, where slot i owns vertices 4i to 4i+3. advance() ages the slots and at intervals
 * has writeFade() rewrite the u values. The mesh is derived from the slots, so both must keep the
 * same indexing.
 */
#include "engine/render/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinTexture.h"

namespace engine {

namespace {
// u of a quad for its opacity: the ramp's alpha rises with u; kept off the wrap at 0 and 1.
float uOf(float opacity) { return 0.02f + 0.96f * std::clamp(opacity, 0.0f, 1.0f); }
} // namespace

SkidMarks& SkidMarks::forScene() {
    if (SkidMarks* s = Runtime::get().findObjectOfType<SkidMarks>(true)) return *s;
    GameObject& o = GameObject::create("SkidMarks");
    return o.addComponent<SkidMarks>();
}

std::shared_ptr<SkinTexture> SkidMarks::rampTexture() {
    // Built on the first call and shared by all callers, so an edit to the returned texture shows
    // on all marks using it.
    static const std::shared_ptr<SkinTexture> ramp = [] {
        auto t = std::make_shared<SkinTexture>();
        t->width = 32;
        t->height = 8;
        t->rgba.resize(static_cast<size_t>(t->width * t->height * 4));
        for (int y = 0; y < t->height; ++y) {
            // Across the tyre: soft edges and a tread of lighter grooves.
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height);
            // Row 0 has v = 0.0625, so edge is 0.3125 and its alpha peaks at 80 in the last
            // column; rows 2 to 5 have edge 1.
            float edge = std::clamp(std::min(v, 1 - v) * 5.0f, 0.0f, 1.0f);
            bool groove = y == 2 || y == 5;
            for (int x = 0; x < t->width; ++x) {
                float u = static_cast<float>(x) / static_cast<float>(t->width - 1);
                uint8_t* p = &t->rgba[static_cast<size_t>((y * t->width + x) * 4)];
                p[0] = p[1] = p[2] = groove ? 170 : 255;
                p[3] = static_cast<uint8_t>(std::lround(255.0f * u * edge * (groove ? 0.7f : 1.0f)));
            }
        }
        return t;
    }();
    return ramp;
}

void SkidMarks::awake() {
    ensureMesh();
    if (!getComponent<MeshFilter>()) gameObject().addComponent<MeshFilter>().mesh = mesh_;
    if (!getComponent<MeshRenderer>()) {
        auto& r = gameObject().addComponent<MeshRenderer>();
        r.color = {0.05f, 0.045f, 0.04f, 0.92f}; // below 1: drawn blended, after the ground
        r.texture = rampTexture();
        r.castShadows = false;
        r.depthBias = 2;
    }
}

// Made on demand, so addPoint() also works before awake(). Once made, the mesh is never replaced
// and a MeshFilter holding it sees later edits.
void SkidMarks::ensureMesh() {
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
}

// Ids are indices and tracks are never removed, so an id stays valid.
int SkidMarks::newTrack() {
    tracks_.emplace_back();
    return static_cast<int>(tracks_.size()) - 1;
}

void SkidMarks::endTrack(int track) {
    if (track >= 0 && track < static_cast<int>(tracks_.size())) tracks_[static_cast<size_t>(track)].open = false;
}

void SkidMarks::addPoint(int track, const Vector3& point, const Vector3& normal, float strength) {
    if (track < 0 || track >= static_cast<int>(tracks_.size()) || maxSegments <= 0) return;
    Track& t = tracks_[static_cast<size_t>(track)];
    Vector3 n = normal.sqrMagnitude() > 1e-6f ? normal.normalized() : Vector3::up();
    Vector3 p = point + n * lift;
    if (t.open) {
        Vector3 step = p - t.point;
        float len = step.magnitude();
        // t.point stays put, so short steps add up: at the default 0.25, points 0.1 m apart lay a
        // quad on the third step, when len is 0.3.
        if (len < minSegmentLength) return;
        if (len > maxSegmentLength) {
            // Falls through to the restart below, so this same point begins the new ribbon and no
            // quad spans the gap.
            t.open = false;
        } else {
            // The cross product vanishes when the step runs along the normal; the world x axis
            // then stands in.
            Vector3 side = Vector3::cross(n, step / len);
            side = side.sqrMagnitude() > 1e-8f ? side.normalized() * (width * 0.5f) : Vector3{width * 0.5f, 0, 0};
            Slot s;
            s.a0 = t.left;
            s.a1 = t.right;
            s.b0 = p - side;
            s.b1 = p + side;
            // The first quad of a ribbon squares its start edge to its own direction.
            if ((t.right - t.left).sqrMagnitude() < 1e-10f) {
                s.a0 = t.point - side;
                s.a1 = t.point + side;
            }
            s.normal = n;
            s.strength = std::clamp(strength, 0.0f, 1.0f);
            int slot;
            if (static_cast<int>(slots_.size()) < maxSegments) {
                slots_.push_back(s);
                slot = static_cast<int>(slots_.size()) - 1;
            } else {
                // Once the ring is full, next_ is the oldest slot: with 512 slots the 513th quad
                // overwrites slot 0 and next_ becomes 1.
                slot = next_;
                slots_[static_cast<size_t>(slot)] = s;
                next_ = (next_ + 1) % maxSegments;
            }
            // Must follow the store, since writeSlot() reads the slot back and sizes the mesh from
            // slots_.
            writeSlot(slot);
            t.point = p;
            t.left = s.b0;
            t.right = s.b1;
            return;
        }
    }
    t.open = true;
    t.point = p;
    t.left = t.right = p; // no edge yet
}

void SkidMarks::writeSlot(int slot) {
    ensureMesh();
    Mesh& m = *mesh_;
    const size_t need = slots_.size() * 4;
    if (m.vertices.size() < need) {
        // Grows a slot at a time until the ring is full, then stays that size.
        size_t from = m.vertices.size() / 4;
        m.vertices.resize(need);
        m.normals.resize(need);
        m.uvs.resize(need * 2);
        for (size_t i = from; i < slots_.size(); ++i) {
            const auto b = static_cast<uint32_t>(i * 4);
            // The two triangles share the diagonal a1-b0. Reusing a slot only moves its vertices,
            // so its indices are written once.
            m.triangles.insert(m.triangles.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
        }
    }
    const Slot& s = slots_[static_cast<size_t>(slot)];
    const size_t b = static_cast<size_t>(slot) * 4;
    const Vector3 v[4] = {s.a0, s.a1, s.b0, s.b1};
    // At full strength u goes from 0.98 when new to 0.5 at half of fadeSeconds. The floor on the
    // divisor covers a fadeSeconds of 0.
    const float u = uOf(s.strength * (1 - s.age / std::max(fadeSeconds, 1e-3f)));
    for (size_t k = 0; k < 4; ++k) {
        m.vertices[b + k] = v[k];
        m.normals[b + k] = s.normal;
        m.uvs[(b + k) * 2] = u;
        m.uvs[(b + k) * 2 + 1] = (k % 2 == 0) ? 0.0f : 1.0f;
    }
    m.markChanged();
}

float SkidMarks::opacityOf(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return 0;
    const Slot& s = slots_[static_cast<size_t>(slot)];
    return std::clamp(s.strength * (1 - s.age / std::max(fadeSeconds, 1e-3f)), 0.0f, 1.0f);
}

int SkidMarks::liveSegments() const {
    int n = 0;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (opacityOf(i) > 0) ++n;
    return n;
}

void SkidMarks::writeFade() {
    if (!mesh_ || slots_.empty()) return;
    Mesh& m = *mesh_;
    for (size_t i = 0; i < slots_.size() && (i * 4 + 3) * 2 < m.uvs.size(); ++i) {
        const float u = uOf(opacityOf(static_cast<int>(i)));
        for (size_t k = 0; k < 4; ++k) m.uvs[(i * 4 + k) * 2] = u;
    }
    m.markChanged();
}

void SkidMarks::advance(float dt) {
    if (slots_.empty() || dt <= 0) return;
    bool anyLive = false;
    for (Slot& s : slots_) {
        // Quads past fadeSeconds do not count, so once all have faded the uvs are left alone and
        // the mesh is not marked changed each interval.
        if (s.age < fadeSeconds) anyLive = true;
        s.age += dt;
    }
    sinceFade_ += dt;
    if (anyLive && sinceFade_ >= fadeInterval) {
        sinceFade_ = 0;
        writeFade();
    }
}

void SkidMarks::update() { advance(Time::deltaTime()); }

} // namespace engine
