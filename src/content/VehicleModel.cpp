#include "content/VehicleModel.h"

#include <map>
#include <tuple>

#include "content/VehicleMeshBuilder.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// The renderer is left without a material; the caller has to set sharedMaterial.
GameObject& part(GameObject& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh, const Vector3& at) {
    GameObject& o = GameObject::create(name, &parent.transform());
    o.transform().setLocalPosition(at);
    o.addComponent<MeshFilter>().mesh = mesh;
    o.addComponent<MeshRenderer>();
    return o;
}

std::shared_ptr<Material> material(const Color& c, float gloss, const Color& glow = Color(0, 0, 0, 0)) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->gloss = gloss;
    m->emissive = glow;
    return m;
}

const std::shared_ptr<Material>& headlampMaterial() {
    static const auto m = material({1, 0.97f, 0.85f, 1}, 0.9f, {0.9f, 0.88f, 0.75f, 1});
    return m;
}
// No glow is set here: the material is shared, so lighting one car's lamps has to go through the
// renderer that addBody returns in Body::taillights.
const std::shared_ptr<Material>& taillampMaterial() {
    static const auto m = material({0.55f, 0.04f, 0.03f, 1}, 0.8f);
    return m;
}
const std::shared_ptr<Material>& wheelMaterial() {
    static const auto m = [] {
        auto w = material(Color::white(), 0.5f);
        w->setMainTexture(VehicleMeshBuilder::wheelTexture());
        return w;
    }();
    return m;
}
const std::shared_ptr<Material>& burntMaterial() {
    static const auto m = material({0.09f, 0.08f, 0.075f, 1}, 0.02f);
    return m;
}



void merge(Mesh& into, const Mesh& one, const Vector3& at) {
    // Taken before any vertex is added: the indices of `one` count from 0 and must be shifted past
    // what `into` already holds. With 100 vertices there, index 5 becomes 105.
    const auto base = static_cast<uint32_t>(into.vertices.size());
    for (const Vector3& v : one.vertices) into.vertices.push_back(v + at);
    // Normals are directions, so moving the mesh by `at` leaves them unchanged.
    into.normals.insert(into.normals.end(), one.normals.begin(), one.normals.end());
    into.uvs.insert(into.uvs.end(), one.uvs.begin(), one.uvs.end());
    for (uint32_t t : one.triangles) into.triangles.push_back(base + t);
}

const std::shared_ptr<Mesh>& stillWheels(const VehicleData& d) {
    using Key = std::tuple<std::string, float, float, float, float>;
    static std::map<Key, std::shared_ptr<Mesh>> cache;
    // A new key gets a null pointer, which marks the mesh as not built yet. The reference stays
    // valid because map entries don't move when others are inserted.
    std::shared_ptr<Mesh>& w = cache[Key{d.name, d.bodySize.x, d.bodySize.y, d.bodySize.z, d.wheelRadius}];
    if (!w) {
        const VehicleMeshBuilder::Meshes& m = VehicleMeshBuilder::shared(d);
        w = std::make_shared<Mesh>();
        for (int i = 0; i < 4; ++i) merge(*w, *m.wheel, m.wheelCentres[static_cast<size_t>(i)]);
        w->solid = true;
        w->recalculateBounds();
    }
    return w;
}

// Every part a box of the body's size: the objects a model has, without the cost of its
// meshes (some half a million instructions a vehicle).
const VehicleMeshBuilder::Meshes& standInMeshes(const VehicleData& d) {
    using Key = std::tuple<float, float, float>;
    static std::map<Key, VehicleMeshBuilder::Meshes> cache;
    // The body size is the whole key, as the box depends on nothing else.
    VehicleMeshBuilder::Meshes& m = cache[Key{d.bodySize.x, d.bodySize.y, d.bodySize.z}];
    if (!m.shell) {
        m.shell = m.body = MeshPrimitives::box(d.bodySize);
        // Every part points at the same box, the wheel included, and wheelCentres stay at zero.
        m.glass = m.headlights = m.taillights = m.trim = m.wheel = m.shell;
    }
    return m;
}

} // namespace

VehicleModel::Body VehicleModel::addBody(GameObject& parent, const VehicleData& d, std::shared_ptr<Material> paint,
                                         const Vector3& at, bool standIn) {
    const VehicleMeshBuilder::Meshes& m = standIn ? standInMeshes(d) : VehicleMeshBuilder::shared(d);
    Body b;
    GameObject& shell = part(parent, "Chassis", m.shell, at);
    auto* paintRenderer = shell.getComponent<MeshRenderer>();
    // Written to the caller's own material, not to a copy, so `paint` must not be null and
    // whatever else uses it gets this gloss too. It has to come before the move below empties the
    // pointer.
    paint->gloss = 0.6f;
    paintRenderer->sharedMaterial = std::move(paint);
    b.shell = &shell;
    // Lamps and wheels sit inside the body's own shadow: only the shell casts one.
    auto* head = part(parent, "Headlamps", m.headlights, at).getComponent<MeshRenderer>();
    head->sharedMaterial = headlampMaterial();
    head->castShadows = false;
    GameObject& tail = part(parent, "TailLamps", m.taillights, at);
    b.taillights = tail.getComponent<MeshRenderer>();
    b.taillights->sharedMaterial = taillampMaterial();
    b.taillights->castShadows = false;
    return b;
}

GameObject& VehicleModel::addWheel(GameObject& parent, const VehicleData& d, const std::string& name,
                                   const Vector3& local) {
    const VehicleMeshBuilder::Meshes& m = VehicleMeshBuilder::shared(d);
    GameObject& o = part(parent, name, m.wheel, local);
    auto* r = o.getComponent<MeshRenderer>();
    r->sharedMaterial = wheelMaterial();
    r->castShadows = false;
    return o;
}

void VehicleModel::addStillWheels(GameObject& parent, const VehicleData& d, bool standIn) {
    GameObject& o = part(parent, "Wheels", standIn ? standInMeshes(d).wheel : stillWheels(d), {});
    auto* r = o.getComponent<MeshRenderer>();
    r->sharedMaterial = wheelMaterial();
    r->castShadows = false;
}

// The hub's y is measured from the root, the radius from the floor. With a hub at y -0.3 and a
// radius of 0.4, the root stands 0.4 + 0.3 = 0.7 high. The front left wheel speaks for all four.
float VehicleModel::rootHeight(const VehicleData& d) {
    return d.wheelRadius - VehicleMeshBuilder::wheelCentre(d, 0).y;
}

void VehicleModel::burn(GameObject& root) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>()) {
        r->sharedMaterial = burntMaterial();
        // The renderer's own texture, tint and glow are cleared as well, so that nothing set on
        // this car earlier shows over the burnt material.
        r->texture.reset();
        r->color = Color::white();
        r->emissive = Color(0, 0, 0, 0);
    }
}
