/*
 * Turns a string into one mesh of thin boxes, up to seven for a character, and hands it to the
 * MeshFilter on the same object. A new text, or waking with no mesh built yet, leads to a rebuild
 * that looks up the lit bars and merges a box for each. The late update turns only the object, so
 * the mesh is left alone between text changes.
 */
#include "engine/render/TextMesh.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"

namespace engine {

namespace {

// Bars: a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
constexpr unsigned kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The part's indices count from its own first vertex, so they are shifted by the vertices already
// present; base must be read before the insert.
void append(Mesh& into, const Mesh& part) {
    const auto base = static_cast<uint32_t>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    into.normals.insert(into.normals.end(), part.normals.begin(), part.normals.end());
    into.uvs.insert(into.uvs.end(), part.uvs.begin(), part.uvs.end());
    for (uint32_t i : part.triangles) into.triangles.push_back(base + i);
}

} // namespace

TextMesh::TextMesh() {
    exposeField("text", [this] { return Value(text_); });
}

unsigned TextMesh::segments(char c) {
    if (c >= '0' && c <= '9') return kDigits[c - '0'];
    if (c == '-') return 0x40;
    return 0;
}

void TextMesh::setText(const std::string& text) {
    // Without built_, a first call with empty text would match the initial text_ and set no mesh.
    if (built_ && text == text_) return;
    text_ = text;
    rebuild();
}

void TextMesh::awake() {
    if (!built_) rebuild();
}

void TextMesh::rebuild() {
    auto* filter = gameObject().getComponent<MeshFilter>();
    if (!filter) filter = &gameObject().addComponent<MeshFilter>();
    built_ = true;
    auto mesh = std::make_shared<Mesh>();
    const float h = characterHeight, w = h * 0.55f, t = h * 0.14f, gap = h * 0.25f;
    // One gap fewer than characters. At height 1 a cell is 0.8 wide, so two characters span 1.35
    // and their centres fall at -0.4 and 0.4.
    const float total = static_cast<float>(text_.size()) * (w + gap) - gap;
    for (size_t i = 0; i < text_.size(); ++i) {
        const unsigned bars = segments(text_[i]);
        const float x = -total * 0.5f + w * 0.5f + static_cast<float>(i) * (w + gap);
        const Vector3 across{w, t, t}, upright{t, h * 0.5f, t};
        const struct { Vector3 at, size; } bar[7] = {
            {{x, h * 0.5f, 0}, across},           {{x + w * 0.5f, h * 0.25f, 0}, upright},
            {{x + w * 0.5f, -h * 0.25f, 0}, upright}, {{x, -h * 0.5f, 0}, across},
            {{x - w * 0.5f, -h * 0.25f, 0}, upright}, {{x - w * 0.5f, h * 0.25f, 0}, upright},
            {{x, 0, 0}, across},
        };
        for (int s = 0; s < 7; ++s)
            if (bars & (1u << s)) append(*mesh, *MeshPrimitives::box(bar[s].size, bar[s].at));
    }
    mesh->recalculateBounds();
    filter->mesh = mesh;
}

void TextMesh::lateUpdate() {
    const Camera* cam = faceCamera ? Camera::active() : nullptr;
    if (!cam) return;
    const Vector3 f = cam->transform().forward();
    if (std::abs(f.x) + std::abs(f.z) < 1e-4f) return; // looking straight down: keep the last turn
    // Only the heading is used: a forward of (1, 0, 0) gives 90 degrees, and the object's own
    // pitch and roll become zero.
    const float yaw = std::atan2(f.x, f.z) * 57.2957795f;
    transform().setRotation(Quaternion::euler(0, yaw, 0));
}

} // namespace engine
