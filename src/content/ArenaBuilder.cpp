/*
 * Turns loaded arena data into scene objects and a navigation mesh. The floor, fences and props
 * are each added twice with the same centre, size and heading: as an object with a collider, and
 * as a box in the nav geometry. Those two must stay in step, or AI paths won't match what cars
 * hit. The nav mesh is made last, once hazards have had their turn with the geometry, and is then
 * handed to the runtime's NavSystem.
 */
#include "content/ArenaBuilder.h"

#include "content/LevelProps.h"

#include <cmath>

#include "content/ArenaDressing.h"
#include "content/HazardBuilder.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavMeshGeometry.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "game/state/Tags.h"
#include "game/vehicles/AIBrakeZone.h"
#include "game/vehicles/AIWaypointsContainer.h"

using namespace engine;

namespace {

Color toColor(const std::array<float, 3>& c) { return {c[0], c[1], c[2], 1}; }

// The size goes to the collider and the mesh instead of a transform scale, so both match and
// children of the box aren't stretched.
GameObject& solidBox(const std::string& name, Transform& parent, const Vector3& center, const Vector3& size,
                     float heading, const std::array<float, 3>& color, const std::string& tag) {
    GameObject& o = GameObject::create(name, &parent);
    o.setTag(tag);
    o.transform().setPositionAndRotation(center, Quaternion::euler(0, heading, 0));
    o.addComponent<BoxCollider>().setSize(size);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
    o.addComponent<MeshRenderer>().color = toColor(color);
    return o;
}

} // namespace

// The cache is created on the first call, and later calls return the same object.
NavMeshCache& ArenaBuilder::sharedCache() {
    // Building a mesh is most of a match's start-up; later runs read it back.
    static NavMeshCache cache(NavMeshCache::userFolder("derby"));
    return cache;
}

ArenaBuilder::Result ArenaBuilder::build(const ArenaData& a, NavMeshCache* cache, Dressing dressing) {
    Result result;
    NavMeshGeometry geometry;
    GameObject& root = GameObject::create("Arena");
    result.root = &root;
    Transform& rt = root.transform();

    // Floor: its top is y = 0.
    Vector3 floorSize{a.floorSize[0], 1.0f, a.floorSize[1]};
    solidBox("Floor", rt, {0, -0.5f, 0}, floorSize, 0, a.floorColor, Tags::Ground);
    geometry.addBox({0, -0.5f, 0}, floorSize, Quaternion::identity(), NavMeshGeometry::kWalkable);

    // Fences along the closed polygon; each piece overlaps its neighbours at the corners.
    size_t n = a.fencePoints.size();
    for (size_t i = 0; i < n; ++i) {
        auto [x0, z0] = a.fencePoints[i];
        // The modulo joins the last point back to the first, closing the polygon.
        auto [x1, z1] = a.fencePoints[(i + 1) % n];
        float dx = x1 - x0, dz = z1 - z0;
        // Adding one thickness makes the box reach half a thickness past each end. From (0, 0) to
        // (10, 0) with thickness 1, the length is 11 and the centre is x = 5.
        float len = std::sqrt(dx * dx + dz * dz) + a.fenceThickness;
        // The box's length runs along its local z, so heading 0 must mean +z; hence dx comes
        // first. The same fence, with dx 10 and dz 0, gets 90 degrees.
        float heading = std::atan2(dx, dz) * Mathf::Rad2Deg;
        Vector3 c{(x0 + x1) * 0.5f, a.fenceHeight * 0.5f, (z0 + z1) * 0.5f};
        Vector3 size{a.fenceThickness, a.fenceHeight, len};
        solidBox("Fence" + std::to_string(i), rt, c, size, heading, a.fenceColor, Tags::Fence);
        geometry.addBox(c, size, Quaternion::euler(0, heading, 0), NavMeshGeometry::kObstacle);
    }

    for (size_t i = 0; i < a.props.size(); ++i) {
        const auto& p = a.props[i];
        // A prop's position is the middle of its base, so the box centre is half its height
        // higher: a prop 2 high at y = 0 is centred at y = 1.
        Vector3 c = p.position + Vector3{0, p.size.y * 0.5f, 0};
        // The number is the index among all props, whatever their kind: a box followed by a drum
        // gives "Prop0" and "Drum1". ArenaDressing looks objects up by these names, as it does
        // "Floor" and "Fence", so rename them in both places.
        GameObject& o = solidBox((p.kind == "drum" ? "Drum" : "Prop") + std::to_string(i), rt, c, p.size, p.heading, p.color, p.tag);
        if (p.kind == "drum") LevelProps::makeExplosive(o);
        geometry.addBox(c, p.size, Quaternion::euler(0, p.heading, 0), NavMeshGeometry::kObstacle);
    }

    GameObject& route = GameObject::create("Route", &rt);
    auto& container = route.addComponent<AIWaypointsContainer>();
    for (size_t i = 0; i < a.route.size(); ++i) {
        // Waypoints are added in the order of the data, which is the order of the route.
        GameObject& w = GameObject::create("Waypoint" + std::to_string(i), &route.transform());
        w.transform().setPosition({a.route[i][0], 0.5f, a.route[i][1]});
        container.waypoints.emplace_back(w);
    }

    for (size_t i = 0; i < a.brakeZones.size(); ++i) {
        const auto& z = a.brakeZones[i];
        GameObject& o = GameObject::create("BrakeZone" + std::to_string(i), &rt);
        o.transform().setPosition(z.position + Vector3{0, z.size.y * 0.5f, 0});
        auto& box = o.addComponent<BoxCollider>();
        box.setSize(z.size);
        // A trigger reports overlap without blocking, and the zone isn't added to the nav
        // geometry, so it leaves paths alone.
        box.setTrigger(true);
        o.addComponent<AIBrakeZone>().targetSpeed = z.targetSpeed;
    }

    GameObject& spawns = GameObject::create("Spawns", &rt);
    // Markers carry only a name, position and heading. Opponents are numbered from 0 in data
    // order.
    auto marker = [&](const std::string& name, const ArenaData::Spawn& s) {
        GameObject& o = GameObject::create(name, &spawns.transform());
        o.transform().setPositionAndRotation(s.position, Quaternion::euler(0, s.heading, 0));
    };
    marker("Player", a.player);
    for (size_t i = 0; i < a.opponents.size(); ++i) marker("Opponent" + std::to_string(i), a.opponents[i]);

    // Receives the geometry too, so it must run before the nav mesh is made from it below.
    HazardBuilder::build(a.hazards, rt, geometry);
    // Looks only, after everything the simulation and the nav mesh see.
    if (a.dressing.present && (dressing == Dressing::Always || (dressing == Dressing::WhenDrawn && ArenaDressing::wanted())))
        ArenaDressing::build(a, rt);

    std::string error;
    // The cache entry is named after the arena's index, and the geometry goes along with it. With
    // no cache the mesh is built directly.
    result.navMesh = cache ? cache->get("arena" + std::to_string(a.index), geometry, {}, &error)
                           : NavMesh::build(geometry, {}, &error);
    // A failed build is logged, not thrown: the arena still stands, and the result carries a null
    // navMesh that callers must allow for.
    if (!result.navMesh) Log::error("Arena " + std::to_string(a.index) + ": no nav mesh (" + error + ")");
    Runtime& runtime = Runtime::get();
    NavSystem* nav = runtime.getSystem<NavSystem>();
    // An existing NavSystem is reused, so building another arena replaces its mesh instead of
    // adding a second system.
    if (!nav) nav = &runtime.addSystem<NavSystem>();
    nav->setNavMesh(result.navMesh);
    return result;
}
