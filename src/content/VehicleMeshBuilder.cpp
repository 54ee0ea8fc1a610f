#include "content/VehicleMeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "content/VehicleFactory.h"
#include "engine/render/MeshBuilder.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTyreWidth = 0.3f;

float lerp(float a, float b, float t) { return a + (b - a) * t; }
float smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A flat quad whose front faces `out`, whichever order its corners come in.
void facingQuad(MeshBuilder& b, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                const Vector3& out) {
    if (Vector3::dot(Vector3::cross(p1 - p0, p2 - p0), out) >= 0) b.quad(p0, p1, p2, p3);
    else b.quad(p3, p2, p1, p0);
}

// The numbers every part of the body is placed by, worked out once from the data.
struct Frame {
    float w, h, l, hb, r;
    float sill, top, belt, roof; // heights in the root's space
    float halfWidth;             // of the lower body
    float zRear, zFront;         // ends of the lower body (the bumpers stand beyond)
    float cabRear, cabFront;     // the cabin's foot
    float roofRear, roofFront;   // the roof's ends
    float cabHalf;               // the cabin's half width at its foot
    float gunZ, gunY;            // where the hood carries the gun
    std::array<Vector3, 4> wheels;
    float archRadius;
};

Frame frameOf(const VehicleData& d) {
    const VehicleData::Look& k = d.look;
    Frame f{};
    f.w = d.bodySize.x;
    f.h = d.bodySize.y;
    f.l = d.bodySize.z;
    f.hb = f.h * 0.55f;
    f.r = d.wheelRadius;
    for (int i = 0; i < 4; ++i) f.wheels[static_cast<size_t>(i)] = VehicleMeshBuilder::wheelCentre(d, i);
    const float axle = f.wheels[0].y;
    f.top = f.h - f.hb * 0.5f; // the cabin collider's top
    f.sill = std::min(axle + k.clearance * f.r, f.top - 0.6f);
    f.belt = lerp(f.sill, f.top, k.beltline);
    f.roof = std::max(lerp(f.sill, f.top, k.roof), f.belt + 0.12f);
    f.halfWidth = f.w * 0.5f - 0.04f;
    const float bumperDepth = k.bumper > 0 ? k.bumper * 0.7f : 0;
    f.zRear = -f.l * 0.5f + bumperDepth;
    f.zFront = f.l * 0.5f - bumperDepth;
    f.cabFront = f.l * 0.5f - k.hood * f.l;
    f.cabRear = -f.l * 0.5f + k.trunk * f.l;
    f.cabRear = std::max(f.cabRear, f.zRear + 0.05f);
    f.cabFront = std::min(f.cabFront, f.zFront - 0.05f);
    const float cabH = f.roof - f.belt;
    float front = k.rake * cabH * 1.6f, rear = k.rearRake * cabH * 1.6f;
    const float room = f.cabFront - f.cabRear - 0.4f; // the roof keeps at least 0.4 m
    if (front + rear > room && front + rear > 0) {
        const float s = std::max(room, 0.0f) / (front + rear);
        front *= s;
        rear *= s;
    }
    f.roofFront = f.cabFront - front;
    f.roofRear = f.cabRear + rear;
    f.cabHalf = f.halfWidth - 0.1f;
    f.gunZ = f.l * 0.2f;
    f.gunY = f.hb * 0.5f;
    f.archRadius = f.r + 0.07f;
    return f;
}

// ---- the lower body: a loft of rounded sections from the rear to the nose

struct Station {
    float z, bottom, top, half;
};

float archBottom(const Frame& f, float z) {
    float y = f.sill;
    for (int i : {0, 2}) {
        const float dz = z - f.wheels[static_cast<size_t>(i)].z;
        if (std::fabs(dz) >= f.archRadius) continue;
        const float a = f.wheels[static_cast<size_t>(i)].y + std::sqrt(f.archRadius * f.archRadius - dz * dz);
        y = std::max(y, a);
    }
    return y;
}

float flare(const Frame& f, float z) {
    float s = 0;
    for (int i : {0, 2}) {
        const float dz = std::fabs(z - f.wheels[static_cast<size_t>(i)].z) / (f.archRadius * 1.3f);
        s = std::max(s, 1.0f - smooth01(dz));
    }
    return s;
}

float hullTop(const Frame& f, const VehicleData::Look& k, float z) {
    const float nose = f.belt - k.noseDrop * (f.belt - f.sill);
    float y = f.belt;
    if (z > f.cabFront) y = lerp(f.belt, nose, smooth01((z - f.cabFront) / std::max(0.05f, f.zFront - f.cabFront)) * 0.6f +
                                               0.4f * (z - f.cabFront) / std::max(0.05f, f.zFront - f.cabFront));
    // The gun stands on the hood at a fixed height: the hood never buries it.
    if (std::fabs(z - f.gunZ) < 0.35f) y = std::min(y, f.gunY + 0.02f);
    return y;
}

std::vector<Station> stations(const Frame& f, const VehicleData::Look& k) {
    std::vector<float> zs{f.zRear,        f.zRear + 0.07f, f.zRear + 0.2f, f.cabRear,      f.cabFront,
                          f.zFront - 0.2f, f.zFront - 0.07f, f.zFront,     f.gunZ - 0.36f, f.gunZ + 0.36f};
    for (int i : {0, 2})
        for (int s = 0; s <= 4; ++s)
            zs.push_back(f.wheels[static_cast<size_t>(i)].z - f.archRadius * std::cos(kPi * static_cast<float>(s) / 4.0f));
    std::sort(zs.begin(), zs.end());
    std::vector<Station> out;
    for (float z : zs) {
        if (z < f.zRear - 1e-4f || z > f.zFront + 1e-4f) continue;
        if (!out.empty() && z - out.back().z < 0.02f) continue;
        Station s{};
        s.z = z;
        s.top = hullTop(f, k, z);
        s.half = f.halfWidth + k.arches * flare(f, z);
        // Rounded ends, in plan and in profile.
        const float fromEnd = std::min(z - f.zRear, f.zFront - z);
        const float round = 1.0f - smooth01(fromEnd / 0.2f);
        s.half -= 0.1f * round * round;
        s.top -= 0.07f * round;
        s.bottom = archBottom(f, z);
        s.top = std::max(s.top, s.bottom + 0.12f); // a low nose still covers the tyre
        out.push_back(s);
    }
    return out;
}

// A section of the lower body, counter-clockwise about +Z (from under the middle up the
// right side), with the texture's u.
MeshBuilder::Ring section(const Station& s, float length) {
    MeshBuilder::Ring ring;
    const float hgt = s.top - s.bottom;
    const float rt = std::min(0.16f, 0.35f * hgt), tb = std::min(0.05f, 0.2f * hgt);
    const float crown = 0.015f;
    struct P {
        float x, y, u;
    };
    std::vector<P> right{{s.half - tb, s.bottom, 0.13f}, {s.half, s.bottom + tb, VehicleMeshBuilder::kSideLow}};
    right.push_back({s.half, s.top - rt, VehicleMeshBuilder::kSideHigh - 0.02f});
    for (int i = 1; i <= 2; ++i) {
        const float a = 0.5f * kPi * static_cast<float>(i) / 3.0f;
        right.push_back({s.half - rt + rt * std::cos(a), s.top - rt + rt * std::sin(a),
                         lerp(VehicleMeshBuilder::kSideHigh - 0.02f, 0.37f, static_cast<float>(i) / 3.0f)});
    }
    right.push_back({s.half - rt, s.top, 0.37f});
    right.push_back({(s.half - rt) * 0.5f, s.top + crown * 0.75f, 0.435f});
    auto add = [&](float x, float y, float u) {
        ring.points.push_back({x, y, s.z});
        ring.u.push_back(u);
    };
    add(0, s.bottom, 0);
    for (const P& p : right) add(p.x, p.y, p.u);
    add(0, s.top + crown, 0.5f);
    for (auto it = right.rbegin(); it != right.rend(); ++it) add(-it->x, it->y, 1.0f - it->u);
    ring.uEnd = 1;
    ring.v = s.z / length + 0.5f;
    return ring;
}

void lowerBody(MeshBuilder& b, const Frame& f, const VehicleData::Look& k) {
    std::vector<MeshBuilder::Ring> rings;
    for (const Station& s : stations(f, k)) rings.push_back(section(s, f.l));
    b.loft(rings);
    // The nose and tail faces (the loft's last vertices) in plain body colour, off the
    // stripes, rather than the sections' colours fanned from the middle.
    const size_t caps = b.vertexCount() - 2 * (rings.front().points.size() + 1);
    b.mapUv(caps, [&f](const Vector3& p) { return std::array<float, 2>{0.41f, p.z / f.l + 0.5f}; });
}

// ---- the cabin: horizontal rounded rectangles lofted up from the beltline to the roof

struct Plan {
    float y, rear, front, half, corner;
};

Plan planAt(const Frame& f, const VehicleData::Look& k, float y) {
    const float t = std::clamp((y - f.belt) / (f.roof - f.belt), 0.0f, 1.0f);
    Plan p{};
    p.y = y;
    p.rear = lerp(f.cabRear, f.roofRear, t);
    p.front = lerp(f.cabFront, f.roofFront, t);
    p.half = f.cabHalf * (1.0f - k.taper * t);
    p.corner = std::min({0.18f, p.half * 0.4f, (p.front - p.rear) * 0.3f});
    return p;
}

// Counter-clockwise about +Y: from the front's middle to the right (+X), the rear, the left.
MeshBuilder::Ring planRing(const Plan& p, const Frame& f, float inset) {
    MeshBuilder::Ring ring;
    const float a = p.half - inset, zf = p.front - inset, zr = p.rear + inset, c = std::max(0.02f, p.corner - inset);
    auto add = [&](float x, float z) {
        ring.points.push_back({x, p.y, z});
        ring.u.push_back(0.5f - 0.13f * x / std::max(0.1f, f.halfWidth - 0.15f));
    };
    auto arc = [&](float cx, float cz, float from) {
        for (int i = 0; i <= 2; ++i) {
            const float t = from - 0.5f * kPi * static_cast<float>(i) / 2.0f;
            add(cx + c * std::cos(t), cz + c * std::sin(t));
        }
    };
    add(0, zf);
    arc(a - c, zf - c, 0.5f * kPi); // front right: from +Z round to +X
    arc(a - c, zr + c, 0);          // rear right
    arc(-(a - c), zr + c, -0.5f * kPi);
    arc(-(a - c), zf - c, -kPi);
    ring.uEnd = ring.u.front();
    ring.v = 0;
    return ring;
}

void cabin(MeshBuilder& b, const Frame& f, const VehicleData::Look& k) {
    Plan foot = planAt(f, k, f.belt);
    foot.y = f.belt - 0.08f; // sunk into the body, so no gap shows at the beltline
    std::vector<MeshBuilder::Ring> rings{planRing(foot, f, 0), planRing(planAt(f, k, f.belt), f, 0),
                                         planRing(planAt(f, k, f.roof - 0.05f), f, 0),
                                         planRing(planAt(f, k, f.roof), f, 0.04f)};
    for (MeshBuilder::Ring& r : rings) r.v = 0.5f * (r.points.front().z + r.points[r.points.size() / 2].z) / f.l + 0.5f;
    b.loft(rings);
}

// The windows: dark panes just proud of the cabin's flat sides, leaving the pillars painted.
void glass(MeshBuilder& b, const Frame& f, const VehicleData::Look& k) {
    const float y0 = f.belt + 0.04f, y1 = f.roof - 0.08f;
    if (y1 - y0 < 0.08f) return;
    const Plan lo = planAt(f, k, y0), hi = planAt(f, k, y1);
    const float off = 0.012f, pillar = 0.07f;
    // Windscreen and rear window.
    for (int side : {1, -1}) {
        const float zl = side > 0 ? lo.front : lo.rear, zh = side > 0 ? hi.front : hi.rear;
        const float al = lo.half - lo.corner - pillar * 0.3f, ah = hi.half - hi.corner - pillar * 0.3f;
        const Vector3 out = Vector3::cross(Vector3{1, 0, 0}, Vector3{0, y1 - y0, zh - zl}).normalized() * static_cast<float>(side);
        const Vector3 n = Vector3::dot(out, Vector3{0, 0, static_cast<float>(side)}) >= 0 ? out : -out;
        facingQuad(b, Vector3{-al, y0, zl} + n * off, Vector3{al, y0, zl} + n * off, Vector3{ah, y1, zh} + n * off,
                   Vector3{-ah, y1, zh} + n * off, n);
    }
    // Side windows, front and rear of a centre pillar.
    for (int side : {1, -1}) {
        const float s = static_cast<float>(side);
        const float xl = s * lo.half, xh = s * hi.half;
        const Vector3 n = Vector3::cross(Vector3{0, 0, 1}, Vector3{xh - xl, y1 - y0, 0}).normalized() * -s;
        const Vector3 nn = n.x * s >= 0 ? n : -n;
        const float midLo = 0.5f * (lo.front + lo.rear), midHi = 0.5f * (hi.front + hi.rear);
        const float fl = lo.front - lo.corner - pillar * 0.4f, fh = hi.front - hi.corner - pillar * 0.4f;
        const float rl = lo.rear + lo.corner + pillar * 0.4f, rh = hi.rear + hi.corner + pillar * 0.4f;
        const float gap = pillar * 0.6f;
        if (fh - midHi > 0.15f)
            facingQuad(b, Vector3{xl, y0, midLo + gap} + nn * off, Vector3{xl, y0, fl} + nn * off,
                       Vector3{xh, y1, fh} + nn * off, Vector3{xh, y1, midHi + gap} + nn * off, nn);
        if (midHi - rh > 0.15f)
            facingQuad(b, Vector3{xl, y0, rl} + nn * off, Vector3{xl, y0, midLo - gap} + nn * off,
                       Vector3{xh, y1, midHi - gap} + nn * off, Vector3{xh, y1, rh} + nn * off, nn);
    }
}

void lamps(MeshBuilder& head, MeshBuilder& tail, const Frame& f, const VehicleData::Look& k) {
    const float noseTop = hullTop(f, k, f.zFront) - 0.07f;
    const float hy = std::max(f.sill + 0.12f, noseTop - 0.12f);
    const float hx = (f.halfWidth - 0.1f) * 0.68f;
    for (float s : {-1.0f, 1.0f}) head.box({s * hx, hy, f.zFront - 0.01f}, {0.3f, 0.12f, 0.06f});
    const float ty = std::max(f.sill + 0.15f, f.belt - 0.07f - 0.12f);
    const float tx = (f.halfWidth - 0.1f) * 0.78f;
    for (float s : {-1.0f, 1.0f}) tail.box({s * tx, ty, f.zRear + 0.01f}, {0.32f, 0.1f, 0.06f});
}

void trim(MeshBuilder& b, const Frame& f, const VehicleData::Look& k) {
    const float half = f.halfWidth;
    if (k.bumper > 0) {
        const float depth = k.bumper * 0.7f + 0.1f, y = f.sill + 0.1f;
        b.box({0, y, f.l * 0.5f - depth * 0.5f}, {half * 2 * 0.97f, 0.17f, depth});
        b.box({0, y, -f.l * 0.5f + depth * 0.5f}, {half * 2 * 0.97f, 0.17f, depth});
    }
    // The grille between the headlamps.
    const float noseTop = hullTop(f, k, f.zFront) - 0.07f;
    b.box({0, std::max(f.sill + 0.1f, noseTop - 0.14f), f.zFront}, {half * 0.75f, 0.14f, 0.04f});
    if (k.ram) {
        const float hgt = std::min(0.55f, (noseTop - f.sill) * 0.9f);
        const float y = f.sill + hgt * 0.5f + 0.02f, z = f.l * 0.5f - 0.02f;
        b.box({0, y, z}, {half * 2 * 1.02f, hgt, 0.06f}, Quaternion::angleAxis(-18, Vector3::right()));
        for (float s : {-0.6f, 0.6f}) b.box({s * half, y, z - 0.2f}, {0.08f, 0.08f, 0.4f});
    }
    for (int i = 0; i < k.exhausts; ++i) {
        const float x = k.exhausts == 1 ? half * 0.55f : lerp(-half * 0.6f, half * 0.6f, static_cast<float>(i) / static_cast<float>(k.exhausts - 1));
        const float y = f.sill + 0.06f;
        b.cylinder({x, y, f.zRear + 0.25f}, {x, y, -f.l * 0.5f - 0.06f}, 0.045f, 8);
    }
    if (k.stacks)
        for (float s : {-1.0f, 1.0f}) {
            const float x = s * (f.cabHalf - 0.08f), z = f.cabRear - 0.12f;
            b.cylinder({x, f.belt - 0.05f, z}, {x, f.roof + 0.15f, z}, 0.06f, 8);
        }
    if (k.cage) {
        // Tubes round the cabin, standing just clear of it.
        const Plan lo = planAt(f, k, f.belt), hi = planAt(f, k, f.roof);
        const float t = 0.035f, out = 0.04f;
        Vector3 corners[4][2];
        const float zs[2][2] = {{lo.front - lo.corner * 0.5f, hi.front - hi.corner * 0.5f},
                                {lo.rear + lo.corner * 0.5f, hi.rear + hi.corner * 0.5f}};
        for (int e = 0; e < 2; ++e)
            for (int sd = 0; sd < 2; ++sd) {
                const float s = sd ? 1.0f : -1.0f;
                corners[e * 2 + sd][0] = {s * (lo.half + out), f.belt, zs[e][0]};
                corners[e * 2 + sd][1] = {s * (hi.half * 0.92f + out), f.roof + out, zs[e][1]};
            }
        for (auto& c : corners) b.cylinder(c[0], c[1], t, 6);
        b.cylinder(corners[0][1], corners[1][1], t, 6);
        b.cylinder(corners[2][1], corners[3][1], t, 6);
        b.cylinder(corners[0][1], corners[2][1], t, 6);
        b.cylinder(corners[1][1], corners[3][1], t, 6);
        b.cylinder(corners[0][1], corners[3][1], t, 6); // the cross brace
    }
}

void spoiler(MeshBuilder& paint, MeshBuilder& dark, const Frame& f, const VehicleData::Look& k) {
    const float half = f.halfWidth * 0.92f;
    const float deck = hullTop(f, k, f.zRear + 0.2f);
    const size_t first = paint.vertexCount();
    if (k.spoiler == 1) paint.box({0, deck + 0.04f, f.zRear + 0.12f}, {half * 2, 0.06f, 0.16f});
    if (k.spoiler == 2) {
        const float y = deck + 0.3f, z = f.zRear + 0.22f;
        paint.box({0, y, z}, {half * 2, 0.04f, 0.34f}, Quaternion::angleAxis(-8, Vector3::right()));
        for (float s : {-1.0f, 1.0f}) {
            dark.box({s * half * 0.6f, deck + 0.15f, z}, {0.05f, 0.3f, 0.12f});
            dark.box({s * half, y + 0.03f, z}, {0.03f, 0.16f, 0.38f});
        }
    }
    // The body's colour off the centre stripes, at the rear.
    paint.setUv(first, 0.41f, 0.08f);
}

// ---- wheels

// A tyre round its hub, axle along X: sidewalls, a round tread and, across the opening on
// either side, a flat disc showing the rim (spokes, hub and lip are in wheelTexture's right
// half, so the wheel's turning shows at the cost of no extra triangles).
std::shared_ptr<Mesh> wheel(float r) {
    MeshBuilder b;
    const float hw = kTyreWidth * 0.5f, inner = r * 0.62f;
    const float xs[4] = {-hw, -hw, hw, hw};
    const float rs[4] = {inner, r, r, inner};
    std::vector<MeshBuilder::Ring> rings(4);
    constexpr int kSides = 12;
    for (size_t k = 0; k < 4; ++k) {
        for (int i = 0; i < kSides; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kSides;
            // Counter-clockwise about +X: from +Y toward +Z.
            rings[k].points.push_back({xs[k], rs[k] * std::cos(a), rs[k] * std::sin(a)});
            rings[k].u.push_back(0.2f);
        }
        rings[k].uEnd = 0.2f;
        rings[k].v = 0.5f;
    }
    // Flat sidewalls, a round tread.
    rings[1].crease = true;
    rings[2].crease = true;
    b.loft(rings);
    // The two end caps (the loft's last vertices) carry the rim's picture.
    const size_t caps = b.vertexCount() - 2 * (kSides + 1);
    b.mapUv(caps, [inner](const Vector3& p) {
        return std::array<float, 2>{0.75f + 0.24f * p.z / inner, 0.5f + 0.48f * p.y / inner};
    });
    return b.finish(true);
}

} // namespace

Vector3 VehicleMeshBuilder::wheelCentre(const VehicleData& d, int wheel) {
    return VehicleFactory::wheelMount(d, wheel) + Vector3{0, -VehicleFactory::restingTravel(d), 0};
}

VehicleMeshBuilder::Meshes VehicleMeshBuilder::build(const VehicleData& d) {
    const Frame f = frameOf(d);
    const VehicleData::Look& k = d.look;
    MeshBuilder paint, windows, head, tail, dark;
    lowerBody(paint, f, k);
    cabin(paint, f, k);
    spoiler(paint, dark, f, k);
    glass(windows, f, k);
    lamps(head, tail, f, k);
    trim(dark, f, k);
    Meshes m;
    m.body = paint.finish(true);
    m.glass = windows.finish();
    // The drawn shell: paint, windows and trim in one mesh, the last two on the texture's
    // reserved columns (under the car's middle, where no paint shows).
    windows.setUv(0, (kGlassU[0] + kGlassU[1]) * 0.5f, 0.5f);
    dark.setUv(0, (kTrimU[0] + kTrimU[1]) * 0.5f, 0.5f);
    MeshBuilder all;
    all.append(paint);
    all.append(windows);
    all.append(dark);
    // The windows lie on the closed body, so the shell too is never seen from behind.
    m.shell = all.finish(true);
    m.headlights = head.finish(true);
    m.taillights = tail.finish(true);
    m.trim = dark.finish(true);
    m.wheel = wheel(d.wheelRadius);
    m.wheelCentres = f.wheels;
    return m;
}

const VehicleMeshBuilder::Meshes& VehicleMeshBuilder::shared(const VehicleData& d) {
    // Keyed by what shapes the mesh: garage and VS lists reuse indices.
    using Key = std::tuple<std::string, float, float, float, float, float>;
    static std::map<Key, Meshes> cache;
    const Key key{d.name, d.bodySize.x, d.bodySize.y, d.bodySize.z, d.wheelRadius, d.suspension};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, build(d)).first;
    return it->second;
}

std::shared_ptr<SkinTexture> VehicleMeshBuilder::wheelTexture() {
    static const std::shared_ptr<SkinTexture> t = [] {
        constexpr int kW = 128, kH = 64;
        auto tex = std::make_shared<SkinTexture>();
        tex->width = kW;
        tex->height = kH;
        tex->rgba.resize(kW * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Left half rubber; right half the rim seen face on, radius 1 to its edge.
                float c[3] = {0.07f, 0.07f, 0.075f};
                if (x >= kW / 2) {
                    const float px = (static_cast<float>(x - kW / 2) + 0.5f) / (kW / 4.0f) - 1;
                    const float py = (static_cast<float>(y) + 0.5f) / (kH / 2.0f) - 1;
                    const float rr = std::sqrt(px * px + py * py), a = std::atan2(py, px);
                    // Five spokes: bright within a narrowing band round each spoke's line.
                    const float sector = 2 * kPi / 5;
                    const float off = std::fabs(std::remainder(a, sector));
                    const bool spoke = rr < 0.86f && off * rr < 0.16f;
                    const bool lip = rr >= 0.84f && rr < 0.98f;
                    const bool hub = rr < 0.26f;
                    const float metal = hub ? 0.62f : spoke ? 0.78f : lip ? 0.72f : rr < 1 ? 0.16f : 0.07f;
                    c[0] = c[1] = metal;
                    c[2] = metal * 1.03f;
                    if (hub && rr < 0.08f) c[0] = c[1] = c[2] = 0.3f; // the nut
                }
                uint8_t* p = &tex->rgba[static_cast<size_t>(y * kW + x) * 4];
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
                p[3] = 255;
            }
        return tex;
    }();
    return t;
}
