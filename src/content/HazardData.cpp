/*
 * Turns the "hazards" object of an arena's JSON into a HazardData, refusing any hazard outside the
 * fence or too near a spawn. load walks one optional list per kind, and for each entry whose reach
 * depends on its fields it reads those fields first, then has place check the position against
 * that reach. The ArenaData must already hold its fence and spawns, since place tests against
 * both.
 */
#include "content/HazardData.h"

#include <cmath>
#include <string>

#include "content/ArenaData.h"
#include "content/JsonReader.h"
#include "engine/core/Mathf.h"

namespace {

// The hazard's centre on the floor, inside the fence, and its reach clear of every spawn.
engine::Vector3 place(const ArenaData& a, const JsonReader& r, float reach) {
    engine::Vector3 p = r.vec3("position");
    if (!a.inside(p.x, p.z)) r.fail("position", "a point inside the fence");
    auto clear = [&](const ArenaData::Spawn& s) {
        float dx = s.position.x - p.x, dz = s.position.z - p.z;
        // Distance is measured flat, so a spawn's height does not count. A turbine with 4 m blades
        // reaches 4.5 m, so its centre must be at least 7.5 m from each spawn.
        return std::sqrt(dx * dx + dz * dz) >= reach + HazardData::kSpawnClearance;
    };
    bool ok = clear(a.player);
    for (const auto& s : a.opponents) ok = ok && clear(s);
    if (!ok)
        r.fail("position", "a point whose hazard keeps " + JsonReader::show(HazardData::kSpawnClearance) +
                               " m clear of every spawn (it reaches " + JsonReader::show(reach) + " m)");
    p.y = 0;
    return p;
}

float heading(const JsonReader& r) { return r.number("heading", 0.0f, -360.0f, 360.0f); }

HazardData::Area area(const ArenaData& a, const JsonReader& r, float minSide, float maxSide) {
    HazardData::Area out;
    out.size = r.vec2("size", minSide, maxSide);
    out.heading = heading(r);
    out.position = place(a, r, HazardData::reach(out));
    return out;
}

} // namespace

// The head's sideways travel at full swing plus 2 m: at 45 degrees, 6 * 0.707 + 2 is about 6.24 m.
// Swing stays within 10 to 80 degrees, where the sine still rises, so a wider swing always reaches
// further.
float HazardData::reach(const Hammer& h) { return kHammerArm * std::sin(h.swing * engine::Mathf::Deg2Rad) + 2.0f; }

// Half the diagonal, the circle round the rectangle, so the clearance holds at any heading: a 6 by
// 8 area reaches 5 m.
float HazardData::reach(const Area& a) { return 0.5f * std::sqrt(a.size[0] * a.size[0] + a.size[1] * a.size[1]); }

bool HazardData::empty() const {
    return turbines.empty() && hammers.empty() && spiders.empty() && springs.empty() && water.empty() &&
           killVolumes.empty() && cages.empty() && healthPickups.empty() && respawns.empty();
}

HazardData HazardData::load(const JsonReader& arena, const ArenaData& a) {
    HazardData h;
    if (!arena.has("hazards")) return h;
    JsonReader r = arena.at("hazards");
    if (!r.json().is_object()) r.failHere("an object");

    JsonReader list = r.optionalList("turbines", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) {
        JsonReader e = list.at(i);
        Turbine t;
        t.heading = heading(e);
        // Signed and may be 0, unlike the hammer's and spider's speeds, which start at 1.
        t.speed = e.integer("speed", -720, 720);
        t.bladeLength = e.number("bladeLength", 4.0f, 1.0f, 6.0f);
        t.position = place(a, e, reach(t));
        h.turbines.push_back(t);
    }
    list = r.optionalList("hammers", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) {
        JsonReader e = list.at(i);
        Hammer m;
        m.heading = heading(e);
        m.speed = e.integer("speed", 1, 360);
        m.swing = e.number("swing", 45.0f, 10.0f, 80.0f);
        m.position = place(a, e, reach(m));
        h.hammers.push_back(m);
    }
    list = r.optionalList("spiders", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) {
        JsonReader e = list.at(i);
        Spider s;
        s.heading = heading(e);
        s.legSpeed = e.integer("legSpeed", 1, 360);
        s.startingSet = e.has("startingSet") ? e.integer("startingSet", 0, 2) : 1;
        s.position = place(a, e, kSpiderReach + 1.0f);
        h.spiders.push_back(s);
    }
    list = r.optionalList("springs", kMaxEach);
    // 2.25 m, just over the 2.12 m from the centre of a 3 m square to its corner.
    for (size_t i = 0; i < list.size(); ++i) h.springs.push_back(place(a, list.at(i), kSpringSide * 0.75f));
    list = r.optionalList("water", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) h.water.push_back(area(a, list.at(i), 2.0f, 40.0f));
    list = r.optionalList("killVolumes", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) h.killVolumes.push_back(area(a, list.at(i), 2.0f, 30.0f));
    list = r.optionalList("cages", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) h.cages.push_back(area(a, list.at(i), 5.0f, 20.0f));
    list = r.optionalList("healthPickups", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) {
        JsonReader e = list.at(i);
        engine::Vector3 p = place(a, e, 1.0f);
        h.healthPickups.push_back({p.x, p.z});
    }
    list = r.optionalList("respawns", kMaxEach);
    for (size_t i = 0; i < list.size(); ++i) {
        JsonReader e = list.at(i);
        // Braces evaluate left to right, so the area is read and checked before the node. The node
        // keeps its height, and is held to the fence but not to the spawn clearance.
        RespawnArea ra{area(a, e, 1.0f, 40.0f), e.vec3("node")};
        if (!a.inside(ra.node.x, ra.node.z)) e.fail("node", "a point inside the fence");
        if (ra.node.y < 0 || ra.node.y > 20) e.fail("node", "a height (y) from 0 to 20");
        h.respawns.push_back(ra);
    }
    return h;
}
