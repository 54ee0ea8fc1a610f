/*
 * Reads one arena file into plain data and checks it, so the builder can use the values as they
 * are. The order of reading matters: the floor size comes first because onFloor needs it, then the
 * fence, because inside needs its points. Route, spawns and pickups are tested against that fence,
 * and the flag, audience, hazard and dressing readers run last with the arena filled so far. The
 * first bad value ends the load.
 */
#include "content/ArenaData.h"

#include <cmath>

#include "content/ContentLibrary.h"
#include "content/JsonReader.h"

namespace {

// Anything off the floor would fall into the void, and would stretch the nav mesh's bounds.
void requireOnFloor(const ArenaData& a, const JsonReader& r, const std::string& key, float x, float z) {
    if (!a.onFloor(x, z))
        r.fail(key, "a point on the floor (|x| <= " + JsonReader::show(a.floorSize[0] * 0.5) +
                        ", |z| <= " + JsonReader::show(a.floorSize[1] * 0.5) + ")");
}

// The counterpart of requireOnFloor for bare [x, z] list entries: the entry has no field name, so
// the error points at the entry itself.
std::array<float, 2> floorPoint(const ArenaData& a, const JsonReader& list, size_t i) {
    JsonReader p = list.at(i);
    auto v = p.vec2();
    if (!a.onFloor(v[0], v[1]))
        p.failHere("a point on the floor (|x| <= " + JsonReader::show(a.floorSize[0] * 0.5) +
                   ", |z| <= " + JsonReader::show(a.floorSize[1] * 0.5) + ")");
    return v;
}

// Checks only the floor. Whether a spawn is inside the fence is tested later in load.
ArenaData::Spawn readSpawn(const ArenaData& a, const JsonReader& s) {
    ArenaData::Spawn out{s.vec3("position"), s.number("heading", -360.0f, 360.0f)};
    requireOnFloor(a, s, "position", out.position.x, out.position.z);
    return out;
}

} // namespace

ArenaData ArenaData::load(const std::string& file, int expectedIndex) {
    nlohmann::json j = JsonReader::parseFile(file);
    JsonReader r(file, j);
    ArenaData a;
    a.index = r.integer("index", 0, Count - 1);
    // The default of -1 skips this test, for files whose name carries no arena number.
    if (expectedIndex >= 0 && a.index != expectedIndex)
        r.fail("index", std::to_string(expectedIndex) + ", the number in the file's name");
    a.name = r.text("name");
    a.sky = r.text("sky", "day");
    if (a.sky != "day" && a.sky != "dusk" && a.sky != "night") r.fail("sky", "\"day\", \"dusk\" or \"night\"");
    JsonReader floor = r.at("floor");
    // Must be set before any point is checked. It starts as zeros, and a floor of that size would
    // accept only the origin.
    a.floorSize = floor.vec2("size", 1.0f, kMaxFloorSize);
    a.floorColor = floor.color("color");
    JsonReader fence = r.at("fence");
    JsonReader pts = fence.list("points", 3, kMaxPoints);
    // All corners must be in place before inside is called, since a partial polygon would give
    // wrong answers.
    for (size_t i = 0; i < pts.size(); ++i) a.fencePoints.push_back(floorPoint(a, pts, i));
    a.fenceHeight = fence.number("height", 0.5f, 20.0f);
    a.fenceThickness = fence.number("thickness", 0.1f, 10.0f);
    a.fenceColor = fence.color("color");
    JsonReader props = r.optionalList("props", kMaxPoints);
    for (size_t i = 0; i < props.size(); ++i) {
        JsonReader p = props.at(i);
        Prop prop;
        prop.kind = p.text("kind");
        if (prop.kind != "box" && prop.kind != "drum") p.fail("kind", "\"box\" or \"drum\"");
        prop.tag = p.text("tag", "Untagged");
        prop.position = p.vec3("position");
        requireOnFloor(a, p, "position", prop.position.x, prop.position.z);
        prop.size = p.vec3("size", 0.01f, kMaxPropSize);
        // The first number is the default, the other two are the range: a prop without a heading
        // faces 0.
        prop.heading = p.number("heading", 0.0f, -360.0f, 360.0f);
        prop.color = p.color("color");
        a.props.push_back(prop);
    }
    JsonReader route = r.list("route", 1, kMaxPoints);
    for (size_t i = 0; i < route.size(); ++i) {
        a.route.push_back(floorPoint(a, route, i));
        // A patroller would drive at a point behind the fence for the rest of the match.
        if (!a.inside(a.route[i][0], a.route[i][1])) route.at(i).failHere("a point inside the fence");
    }
    JsonReader zones = r.optionalList("brakeZones", kMaxPoints);
    for (size_t i = 0; i < zones.size(); ++i) {
        JsonReader z = zones.at(i);
        // Braced initialisers are evaluated left to right, so errors come in the order position,
        // size, targetSpeed.
        BrakeZone zone{z.vec3("position"), z.vec3("size", 0.01f, kMaxFloorSize), z.number("targetSpeed", 1.0f, 400.0f)};
        requireOnFloor(a, z, "position", zone.position.x, zone.position.z);
        a.brakeZones.push_back(zone);
    }
    JsonReader spawns = r.at("spawns");
    a.player = readSpawn(a, spawns.at("player"));
    JsonReader opp = spawns.list("opponents", 1, kMaxSpawns);
    for (size_t i = 0; i < opp.size(); ++i) a.opponents.push_back(readSpawn(a, opp.at(i)));
    // Runs after the whole list is read, so an opponent off the floor is reported before one that
    // is merely outside the fence.
    for (size_t i = 0; i < a.opponents.size(); ++i)
        if (!a.inside(a.opponents[i].position.x, a.opponents[i].position.z))
            opp.at(i).fail("position", "a spawn inside the fence");
    if (!a.inside(a.player.position.x, a.player.position.z))
        spawns.at("player").fail("position", "a spawn inside the fence");
    JsonReader pickups = r.optionalList("pickups", kMaxPickups);
    for (size_t i = 0; i < pickups.size(); ++i) {
        JsonReader p = pickups.at(i);
        Pickup pickup{p.text("kind"), p.vec2("position")};
        if (pickup.kind != "shield" && pickup.kind != "rocket") p.fail("kind", "\"shield\" or \"rocket\"");
        if (!a.inside(pickup.position[0], pickup.position[1])) p.fail("position", "a point inside the fence");
        a.pickups.push_back(pickup);
    }
    // These readers get the arena as it stands now, so a field they depend on has to be read above
    // this point.
    a.flags = FlagData::read(r, a);
    a.audience = AudienceData::read(r, a);
    a.hazards = HazardData::load(r, a);
    a.dressing = DressingData::read(r, a);
    return a;
}

const ArenaData& ArenaData::loadIndex(int index) { return ContentLibrary::current().arena(index); }

// Counts how many fence edges a ray from the point toward +x crosses; an odd count means inside.
// In a square with corners at ±10, the point (0, 0) crosses only the edge at x = 10 and is inside,
// while (20, 0) crosses none. On the boundary the sides differ: x = -10 counts as inside, x = 10
// as outside.
bool ArenaData::inside(float x, float z) const {
    bool in = false;
    size_t n = fencePoints.size();
    // j trails i by one and starts at the last point, which covers the closing edge. With no
    // points, n - 1 wraps round, but the loop never runs and the answer is false.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        auto [xi, zi] = fencePoints[i];
        auto [xj, zj] = fencePoints[j];
        // The first test passes only when the edge's ends lie on different sides of z, so zj - zi
        // can't be zero in the division. It also skips edges parallel to x.
        if (((zi > z) != (zj > z)) && (x < (xj - xi) * (z - zi) / (zj - zi) + xi)) in = !in;
    }
    return in;
}

// The floor is centred on the origin and its edges count as on it: a side of 100 accepts -50 to
// 50.
bool ArenaData::onFloor(float x, float z) const {
    return std::abs(x) <= floorSize[0] * 0.5f && std::abs(z) <= floorSize[1] * 0.5f;
}
