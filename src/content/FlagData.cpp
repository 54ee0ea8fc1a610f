/*
 * Turns an arena's optional flags object into a list of floor points. Points are tested one at a
 * time against the arena's floor, fence and props, and a bad one is reported through the reader
 * positioned on that very point.
 */
#include "content/FlagData.h"

#include <cmath>

#include "content/ArenaData.h"
#include "content/JsonReader.h"

namespace {

// Whether (x, z) lies within `margin` of a prop's footprint (its box turned by its heading).
bool nearProp(const ArenaData::Prop& p, float x, float z, float margin) {
    const float a = -p.heading * 3.14159265f / 180.0f;
    const float dx = x - p.position.x, dz = z - p.position.z;
    const float lx = dx * std::cos(a) - dz * std::sin(a);
    const float lz = dx * std::sin(a) + dz * std::cos(a);
    // Half the size plus the margin on both axes, since the offset is taken from the box's centre:
    // a prop 4 m wide with a 1.5 m margin reaches 2 + 1.5 = 3.5 m.
    return std::abs(lx) <= p.size.x * 0.5f + margin && std::abs(lz) <= p.size.z * 0.5f + margin;
}

} // namespace

FlagData FlagData::read(const JsonReader& arena, const ArenaData& a) {
    FlagData f;
    if (!arena.has("flags")) return f;
    JsonReader flags = arena.at("flags");
    if (flags.has("clothColor")) f.clothColor = flags.color("clothColor");
    JsonReader pts = flags.list("points", 1, kMaxFlags);
    for (size_t i = 0; i < pts.size(); ++i) {
        JsonReader p = pts.at(i);
        const auto v = p.vec2();
        if (!a.onFloor(v[0], v[1]) || !a.inside(v[0], v[1])) p.failHere("a point inside the fence");
        for (const ArenaData::Prop& prop : a.props)
            if (nearProp(prop, v[0], v[1], kClearance))
                p.failHere("a point at least " + JsonReader::show(kClearance) + " m clear of every prop");
        f.points.push_back(v);
    }
    return f;
}
