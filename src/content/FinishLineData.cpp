/*
 * Reads a race's gate and route from a level and works out where points and legs lie relative to
 * that gate. Position, heading and width are read first, because near and legCrosses go through
 * toLocal and depend on those fields. Points are tested against the fence segments and turned prop
 * boxes of each arena given. A value that fails is reported through the reader under its key.
 */
#include "content/FinishLineData.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/JsonReader.h"
#include "engine/core/Mathf.h"

namespace {

using Point = std::array<float, 2>;

// Projects p onto the line through a and b, then clamps to the ends, so beyond an end the distance
// is to that end. Two equal points give t = 0 and the distance to a.
float segmentDistance(const Point& p, const Point& a, const Point& b) {
    const float dx = b[0] - a[0], dz = b[1] - a[1];
    const float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a[0] + t * dx - p[0], ez = a[1] + t * dz - p[1];
    return std::sqrt(ex * ex + ez * ez);
}

// Where a car can drive in the arena: inside the fence, off its inner face and its props.
// The nav mesh is built from the same boxes, so this is where it lies.
std::string blockedBy(const ArenaData& a, const Point& p, float clearance) {
    if (!a.inside(p[0], p[1])) return "outside the fence";
    // The modulo below closes the fence from its last point back to its first. Distances are to
    // the fence's middle line, hence the half thickness.
    const size_t n = a.fencePoints.size();
    for (size_t i = 0; i < n; ++i)
        if (segmentDistance(p, a.fencePoints[i], a.fencePoints[(i + 1) % n]) < a.fenceThickness * 0.5f + clearance)
            return "against the fence";
    for (const ArenaData::Prop& prop : a.props) {
        // In the prop's own frame; its footprint grown by the clearance.
        const float h = -prop.heading * engine::Mathf::Deg2Rad;
        const float dx = p[0] - prop.position.x, dz = p[1] - prop.position.z;
        // Take a prop 2 by 6 turned 90 degrees and a point 5 m along +x: lx is 0 and lz is 5,
        // under 6 / 2 + 3, so it is blocked. Unturned, 5 would exceed 2 / 2 + 3.
        const float lx = dx * std::cos(h) + dz * std::sin(h), lz = -dx * std::sin(h) + dz * std::cos(h);
        if (std::fabs(lx) < prop.size.x * 0.5f + clearance && std::fabs(lz) < prop.size.z * 0.5f + clearance)
            return "on a prop";
    }
    return {};
}

// The same point has to work in every arena the level may use, so the message names the arena that
// refuses it.
void requireDrivable(const JsonReader& r, const std::string& key, const Point& p, const std::vector<ArenaData>& arenas) {
    for (const ArenaData& a : arenas) {
        const std::string why = blockedBy(a, p, FinishLineData::kClearance);
        if (!why.empty())
            r.fail(key, "a point clear of the fences and props of arena " + std::to_string(a.index) + " (" + why + ")");
    }
}

} // namespace

FinishLineData FinishLineData::read(const JsonReader& r, const std::vector<ArenaData>& arenas,
                                    const std::vector<Point>& starts) {
    FinishLineData f;
    f.position = r.vec2("position");
    f.heading = r.number("heading", 0.0f, -360.0f, 360.0f);
    f.width = r.number("width", 16.0f, kMinWidth, kMaxWidth);
    // The gate's middle and both posts stand where cars drive.
    requireDrivable(r, "position", f.position, arenas);
    const float h = f.heading * engine::Mathf::Deg2Rad;
    // Half the gate along its own x axis. At heading 90 and width 16 this is (0, -8), so the posts
    // stand 8 m either side in z.
    const Point across{std::cos(h) * f.width * 0.5f, -std::sin(h) * f.width * 0.5f};
    for (float side : {-1.0f, 1.0f}) {
        const Point post{f.position[0] + side * across[0], f.position[1] + side * across[1]};
        for (const ArenaData& a : arenas)
            if (!a.inside(post[0], post[1])) r.fail("width", "a gate whose ends lie inside the fence of arena " + std::to_string(a.index));
    }
    // The minimum of two points is what makes the index route.size() - 2 below valid.
    JsonReader route = r.list("route", 2, kMaxRoutePoints);
    for (size_t i = 0; i < route.size(); ++i) {
        f.route.push_back(route.at(i).vec2());
        requireDrivable(r, "route[" + std::to_string(i) + "]", f.route.back(), arenas);
    }
    if (!f.legCrosses(f.route[f.route.size() - 2], f.route.back()))
        r.fail("route", "a last leg (from the last point but one to the last) that crosses the line");
    for (const Point& s : starts)
        if (f.near(s, kClearance * 2))
            r.fail("position", "a line clear of every car's start (one starts at " + JsonReader::show(s[0]) + ", " +
                                   JsonReader::show(s[1]) + ")");
    return f;
}

// The inverse of the gate's turn. At heading 90, a point 5 m along +x from the middle becomes (0,
// 5): straight ahead over the line.
Point FinishLineData::toLocal(const Point& p) const {
    // z along the way over the line, x along the line.
    const float h = heading * engine::Mathf::Deg2Rad;
    const float dx = p[0] - position[0], dz = p[1] - position[1];
    return {dx * std::cos(h) - dz * std::sin(h), dx * std::sin(h) + dz * std::cos(h)};
}

bool FinishLineData::near(const Point& p, float margin) const {
    const Point l = toLocal(p);
    return std::fabs(l[0]) <= width * 0.5f + margin && std::fabs(l[1]) <= kDepth * 0.5f + margin;
}

bool FinishLineData::legCrosses(const Point& a, const Point& b) const {
    const Point la = toLocal(a), lb = toLocal(b);
    // A point exactly on the line counts as before it, so two legs that meet there give one
    // crossing, not two.
    if ((la[1] > 0) == (lb[1] > 0)) return false;
    // The ends lie on different sides, so the divisor is not zero. From (2, -3) to (6, 1), t is
    // 0.75 and the leg meets the line at x = 5, inside a gate 16 wide.
    const float t = la[1] / (la[1] - lb[1]);
    return std::fabs(la[0] + t * (lb[0] - la[0])) <= width * 0.5f;
}
