// Arena looks: the procedural surface pictures (deterministic, tileable, real normal maps) and
// the dressing laid over the arenas, which must leave everything the simulation sees alone.
#include <gtest/gtest.h>

#include "engine/render/RenderSettings.h"

#include <cmath>
#include <set>
#include <tuple>
#include <string>

#include "content/ArenaBuilder.h"
#include "content/ArenaDressing.h"
#include "content/ContentLibrary.h"
#include "content/DressingMesh.h"
#include "content/JsonReader.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralTexture.h"
#include "engine/render/SkinTexture.h"
#include "support/GameSceneTest.h"

using namespace engine;
using Kind = ProceduralTexture::Kind;

namespace {

// v & (v - 1) clears the lowest set bit, so it leaves zero only when v had a single bit: 64 & 63
// is 0, while 100 & 99 is 96. The v > 0 test is needed because zero would pass the bit test too.
bool powerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Walks the enumerators by number from 0 up to Count, so the kinds must stay contiguous with Count
// last. A kind added before Count is then picked up by the tests that loop over this list.
std::vector<Kind> allKinds() {
    std::vector<Kind> out;
    for (int i = 0; i < static_cast<int>(Kind::Count); ++i) out.push_back(static_cast<Kind>(i));
    return out;
}

TEST(ProceduralTextureTest, EveryKindIsAPowerOfTwoTheSameForASeedAndOtherForAnother) {
    for (Kind k : allKinds()) {
        SCOPED_TRACE(ProceduralTexture::name(k));
        // 5 and 100 are not powers of two, so the maker has to round them, and the checks below
        // let it round up only: 5 must give at least 8 and 100 at least 128.
        for (int asked : {5, 64, 100, 256}) {
            auto a = ProceduralTexture::make(k, 7, asked);
            ASSERT_TRUE(a.albedo && a.normal);
            EXPECT_TRUE(powerOfTwo(a.albedo->width)) << a.albedo->width << " for " << asked;
            // The bound stops growing at 1024, which leaves the maker free to cap its pictures
            // there. None of the sizes asked for here reaches that cap.
            EXPECT_GE(a.albedo->width, std::min(asked, 1024));
            EXPECT_EQ(a.albedo->width, a.albedo->height);
            EXPECT_EQ(a.normal->width, a.albedo->width);
            EXPECT_EQ(a.albedo->rgba.size(), static_cast<size_t>(a.albedo->width) * a.albedo->height * 4);
            EXPECT_EQ(a.normal->rgba.size(), a.albedo->rgba.size());
        }
        // a and b share a seed and must match byte for byte in both pictures. c differs by its
        // seed alone, and only its albedo is required to differ.
        auto a = ProceduralTexture::make(k, 7, 64), b = ProceduralTexture::make(k, 7, 64), c = ProceduralTexture::make(k, 8, 64);
        EXPECT_EQ(a.albedo->rgba, b.albedo->rgba);
        EXPECT_EQ(a.normal->rgba, b.normal->rgba);
        EXPECT_NE(a.albedo->rgba, c.albedo->rgba) << "the seed changes nothing";
        // name and parse have to be inverses, so that a kind written by name in a data file comes
        // back as the same kind.
        ProceduralTexture::Kind parsed;
        ASSERT_TRUE(ProceduralTexture::parse(ProceduralTexture::name(k), parsed));
        EXPECT_EQ(parsed, k);
    }
    // An unknown name has to be reported through the return value and not replaced by some default
    // kind.
    ProceduralTexture::Kind none;
    EXPECT_FALSE(ProceduralTexture::parse("lava", none));
}

TEST(ProceduralTextureTest, NormalMapsAreUnitLengthPointOutAndCarryRelief) {
    for (Kind k : allKinds()) {
        SCOPED_TRACE(ProceduralTexture::name(k));
        auto m = ProceduralTexture::make(k, 3, 128);
        const auto& px = m.normal->rgba;
        int tilted = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            // Each byte from 0 to 255 is mapped back to -1 to 1, so 255 reads as 1 and 128 as
            // about 0.004. One byte step is about 0.008 on that scale, which is why the length
            // below is allowed to be off by 0.02.
            const float x = px[i] / 255.0f * 2 - 1, y = px[i + 1] / 255.0f * 2 - 1, z = px[i + 2] / 255.0f * 2 - 1;
            const float len = std::sqrt(x * x + y * y + z * z);
            ASSERT_NEAR(len, 1.0f, 0.02f) << "texel " << i / 4;
            ASSERT_GT(z, 0.0f) << "texel " << i / 4 << " points into the surface";
            // A z under 0.99 means a normal leaning more than about 8 degrees from straight out,
            // well beyond what byte rounding alone could cause.
            if (z < 0.99f) ++tilted;
        }
        // The picture has 128 x 128 = 16384 texels, so a twentieth of them is 819 and more than
        // that many must be tilted. Without this a map pointing straight out everywhere would pass
        // the two checks above.
        EXPECT_GT(tilted, static_cast<int>(px.size() / 4 / 20)) << "a flat normal map";
    }
}

// A bump on a flat field tilts the normals away from it on each side, along the right axes.
TEST(ProceduralTextureTest, NormalMapTiltsAwayFromABumpAndWrapsAtTheEdges) {
    const int n = 8;
    std::vector<float> h(n * n, 0);
    h[0] = 4; // at the corner: its neighbours across the edges must see it too
    auto t = ProceduralTexture::normalMap(h, n, 1);
    // Reads channel c of the texel at column x, row y, and maps it back to -1 to 1. Channel 0 is
    // the tilt along u, 1 the tilt along v and 2 the part pointing out of the surface.
    auto at = [&](int x, int y, int c) { return t->rgba[(static_cast<size_t>(y) * n + x) * 4 + c] / 255.0f * 2 - 1; };
    EXPECT_GT(at(1, 0, 0), 0.3f);     // right of the bump: tilted to +u
    EXPECT_LT(at(n - 1, 0, 0), -0.3f); // left of it, across the wrap
    EXPECT_GT(at(0, 1, 1), 0.3f);     // below it (next row): tilted to +v
    EXPECT_LT(at(0, n - 1, 1), -0.3f);
    // On a wrapping 8 x 8 field the cell (4, 4) is four cells from the corner on both axes, which
    // is as far from the bump as a cell can be.
    EXPECT_NEAR(at(4, 4, 2), 1.0f, 0.01f); // far from it: flat
}

// The noise is sampled at a point and again one whole period of 4 away, and the two must agree.
// Stepping y back by 4 takes 0.4 to -3.6, so the wrapping has to hold for negative coordinates as
// well.
TEST(ProceduralTextureTest, NoiseRepeatsOverItsPeriodSoPicturesTile) {
    for (float x : {0.1f, 1.7f, 3.3f})
        for (float y : {0.4f, 2.2f}) {
            EXPECT_NEAR(ProceduralTexture::valueNoise(x, y, 4, 9), ProceduralTexture::valueNoise(x + 4, y, 4, 9), 1e-5f);
            EXPECT_NEAR(ProceduralTexture::valueNoise(x, y, 4, 9), ProceduralTexture::valueNoise(x, y - 4, 4, 9), 1e-5f);
            // The layered noise repeats over 4 only if each of its layers does, so it is checked
            // apart from the single layer above.
            EXPECT_NEAR(ProceduralTexture::fbm(x, y, 4, 5, 9), ProceduralTexture::fbm(x + 4, y, 4, 5, 9), 1e-5f);
            const float v = ProceduralTexture::fbm(x, y, 4, 5, 9);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    // The picture's last column meets its first as smoothly as any two neighbours.
    auto m = ProceduralTexture::make(Kind::PackedDirt, 5, 128);
    // The mean of red, green and blue, leaving alpha out. The row length of 128 is written in, so
    // this relies on the picture coming back at exactly the size asked for.
    auto lum = [&](int x, int y) {
        const uint8_t* p = &m.albedo->rgba[(static_cast<size_t>(y) * 128 + x) * 4];
        return (p[0] + p[1] + p[2]) / 3.0f;
    };
    // seam adds up the steps from the last column to the first, and inner the steps between two
    // neighbouring columns in the middle, as a measure of how rough the picture is anyway.
    double seam = 0, inner = 0;
    for (int y = 0; y < 128; ++y) {
        seam += std::fabs(lum(127, y) - lum(0, y));
        inner += std::fabs(lum(64, y) - lum(63, y));
    }
    // The extra 128 allows one grey level of difference per row, so a very smooth picture, whose
    // inner sum is close to zero, is not failed for rounding.
    EXPECT_LT(seam, inner * 2 + 128) << "a seam where the picture repeats";
}

TEST(ProceduralTextureTest, RaggedPatchesFadeToNothingAtTheBorder) {
    auto m = ProceduralTexture::make(Kind::Mud, 2, 64, true);
    // The fourth byte of a texel is its alpha. Row 32, column 32 is the centre of the 64 x 64
    // picture, and it has to be fully opaque.
    int border = 0, middle = m.albedo->rgba[(32 * 64 + 32) * 4 + 3];
    // Takes the largest alpha found in the first column (i * 64) and the first row (i), so a
    // single visible texel on either edge is enough to fail.
    for (int i = 0; i < 64; ++i) border = std::max({border, int(m.albedo->rgba[(i * 64) * 4 + 3]), int(m.albedo->rgba[i * 4 + 3])});
    EXPECT_EQ(border, 0);
    EXPECT_EQ(middle, 255);
}

// Meshes the dressing is made of: closed, wound outward, normals unit length.
TEST(DressingMeshTest, PiecesAreClosedAndWoundOutward) {
    struct Case {
        const char* what;
        std::function<void(DressingMesh&)> add;
    };
    // The box is moved and turned to show that the placement reaches vertices and normals alike.
    // The two extrusions are the same trapezoid listed in opposite directions, so extrude must
    // give outward faces whichever way the outline runs.
    const Case cases[] = {
        {"box", [](DressingMesh& m) { m.box({{1, 2, 3}, Quaternion::euler(0, 30, 0)}, {2, 1, 4}); }},
        {"lathe", [](DressingMesh& m) { m.lathe({{0, 0, 0}}, {{0.5f, 0}, {0.6f, 0.5f}, {0.4f, 1}}, 8); }},
        {"extrude", [](DressingMesh& m) { m.extrude({{0, 0, 0}}, {{-1, 0}, {1, 0}, {0.5f, 1}, {-0.5f, 1}}, 3); }},
        {"extrude clockwise", [](DressingMesh& m) { m.extrude({{0, 0, 0}}, {{-0.5f, 1}, {0.5f, 1}, {1, 0}, {-1, 0}}, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DressingMesh dm;
        c.add(dm);
        auto m = dm.mesh();
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        // The texture coordinates are a flat list of floats, two to each vertex.
        ASSERT_EQ(m->uvs.size(), m->vertices.size() * 2);
        // For a convex shape the centre of the bounds lies inside it, so it can serve as the point
        // that faces must look away from.
        const Vector3 centre = m->bounds().center;
        for (const Vector3& n : m->normals) ASSERT_NEAR(n.magnitude(), 1.0f, 1e-4f);
        // Every face's winding agrees with the stored normals and points away from the middle
        // (the shapes are convex); the signed volume is that of a closed, outward surface.
        double volume = 0;
        for (size_t t = 0; t < m->triangles.size(); t += 3) {
            const Vector3 &a = m->vertices[m->triangles[t]], &b = m->vertices[m->triangles[t + 1]], &cc = m->vertices[m->triangles[t + 2]];
            const Vector3 face = Vector3::cross(b - a, cc - a);
            // A triangle squeezed to a line or point has no usable direction, and its cross
            // product is close to zero, so the two direction checks would be meaningless.
            if (face.magnitude() < 1e-7f) continue;
            EXPECT_GT(Vector3::dot(face, m->normals[m->triangles[t]]), 0) << "triangle " << t / 3;
            EXPECT_GT(Vector3::dot(face, (a + b + cc) / 3 - centre), 0) << "triangle " << t / 3 << " faces inward";
            // Adds the signed volume of the tetrahedron between the centre and this face. A face
            // wound inward would count as negative and pull the sum down.
            volume += Vector3::dot(a - centre, Vector3::cross(b - centre, cc - centre)) / 6.0;
        }
        // The lower bound also catches a mesh with no triangles, or one whose faces were all
        // skipped as degenerate, since the sum would then still be 0.
        EXPECT_GT(volume, 0.1);
    }
}

// An arena-wide piece cut into wedges keeps every triangle once, each in its own wedge, with
// its vertex data; a piece with a decal is open, the rest are solid.
TEST(DressingMeshTest, WedgesKeepEveryTriangleOnceInItsOwnSector) {
    DressingMesh m;
    for (int i = 0; i < 24; ++i) {
        // 24 columns on a circle of radius 40 stand 15 degrees apart, while eight wedges are 45
        // degrees each. Every third column therefore stands right on a border between two wedges,
        // and its triangles have to be shared out one by one.
        const float a = 6.2831853f * static_cast<float>(i) / 24;
        m.lathe({{40 * std::sin(a), 0, 40 * std::cos(a)}}, {{0.4f, 0}, {0.4f, 0.3f}}, 8, i % 2 ? DressingMesh::Caps::Top : DressingMesh::Caps::Both);
    }
    const auto whole = m.mesh();
    EXPECT_TRUE(whole->solid);
    const auto wedges = m.wedges(8);
    ASSERT_EQ(wedges.size(), 8u);
    // A triangle is known by its middle point, and a multiset keeps count of repeats, so both a
    // lost and a doubled triangle show up. The floats are compared exactly, which needs the wedges
    // to copy vertices unchanged and keep the order of each triangle's corners.
    std::multiset<std::tuple<float, float, float>> before, after;
    auto middle = [](const Mesh& x, size_t t) {
        return (x.vertices[x.triangles[t]] + x.vertices[x.triangles[t + 1]] + x.vertices[x.triangles[t + 2]]) / 3.0f;
    };
    for (size_t t = 0; t < whole->triangles.size(); t += 3) {
        const Vector3 c = middle(*whole, t);
        before.insert({c.x, c.y, c.z});
    }
    for (size_t s = 0; s < wedges.size(); ++s) {
        const Mesh& w = *wedges[s];
        EXPECT_TRUE(w.solid);
        ASSERT_EQ(w.normals.size(), w.vertices.size());
        ASSERT_EQ(w.uvs.size(), w.vertices.size() * 2);
        for (size_t t = 0; t < w.triangles.size(); t += 3) {
            const Vector3 c = middle(w, t);
            after.insert({c.x, c.y, c.z});
            // The angle is measured from +z towards +x and shifted from the range -pi to pi into 0
            // to 1. A middle at x = 40, z = 0 has the angle pi / 2, which gives 0.75 of a turn and
            // so wedge 6 of 0 to 7.
            const float turn = (std::atan2(c.x, c.z) + 3.14159265f) / 6.2831853f;
            // The min keeps an angle of exactly pi, a full turn here, in the last wedge; it would
            // otherwise come out as 8.
            EXPECT_EQ(std::min(static_cast<int>(turn * 8), 7), static_cast<int>(s));
        }
    }
    EXPECT_EQ(before, after);
    // The top-capped columns have one cap fewer than the closed ones.
    DressingMesh both, top;
    both.lathe({}, {{0.4f, 0}, {0.4f, 0.3f}}, 8);
    top.lathe({}, {{0.4f, 0}, {0.4f, 0.3f}}, 8, DressingMesh::Caps::Top);
    // Counts the triangles whose three corners all lie at y = 0, which are those of a bottom cap.
    // The exact comparison works because these columns are placed without any offset and their
    // profile starts at height 0.
    auto onTheFloor = [](const Mesh& x) {
        int n = 0;
        for (size_t t = 0; t < x.triangles.size(); t += 3)
            n += x.vertices[x.triangles[t]].y == 0 && x.vertices[x.triangles[t + 1]].y == 0 && x.vertices[x.triangles[t + 2]].y == 0;
        return n;
    };
    // A polygon fanned from one corner needs two triangles fewer than it has sides, so eight sides
    // give 6. Leaving out one cap must then save 6 triangles of 3 indices, 18 in all.
    EXPECT_EQ(onTheFloor(*both.mesh()), 6) << "an octagon fanned from a corner";
    EXPECT_EQ(onTheFloor(*top.mesh()), 0) << "no bottom cap";
    EXPECT_EQ(both.mesh()->triangles.size() - top.mesh()->triangles.size(), 6u * 3);
    DressingMesh open;
    // The box alone is closed, so it has to be the decal that turns the whole mesh into an open
    // one.
    open.box({}, {1, 1, 1});
    open.decal({}, 2, 2);
    EXPECT_FALSE(open.mesh()->solid);
}

// The dressing's data is checked like the rest of the arena: a bad entry names its field.
TEST(DressingDataTest, RefusesWhatItCannotDrawNamingTheField) {
    using J = nlohmann::json;
    // The reader checks the dressing against the arena it belongs to. This one sets the limits the
    // cases run into: a patch at x = 80 is off its floor of 100 by 100, and three looks are too
    // many for its two props.
    ArenaData arena;
    arena.floorSize = {100, 100};
    arena.props.resize(2);
    struct Case {
        const char* what;
        J dressing;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {"empty", J::object(), ""},
        {"everything", J::parse(R"({"seed": 4, "ground": "asphalt", "texelMetres": 0.02, "walls": "sheets",
            "patches": [{"surface": "concrete", "position": [1, 2], "size": [3, 4], "heading": 10}],
            "masts": [{"position": [60, 60], "height": 20}], "lampColor": [1, 1, 0.5], "props": ["crates", "tyres"]})"), ""},
        {"unknown ground", J::parse(R"({"ground": "lava"})"), "dressing.ground"},
        {"unknown patch surface", J::parse(R"({"patches": [{"surface": "ice", "position": [0, 0], "size": [2, 2]}]})"), "dressing.patches[0].surface"},
        {"patch off the floor", J::parse(R"({"patches": [{"position": [80, 0], "size": [2, 2]}]})"), "dressing.patches[0].position"},
        {"unknown walls", J::parse(R"({"walls": "hedge"})"), "dressing.walls"},
        {"more looks than props", J::parse(R"({"props": ["crates", "crates", "crates"]})"), "dressing.props"},
        {"unknown look", J::parse(R"({"props": ["ramp"]})"), "dressing.props[0]"},
        {"look not a string", J::parse(R"({"props": [3]})"), "dressing.props[0]"},
        {"texel too small", J::parse(R"({"texelMetres": 0})"), "dressing.texelMetres"},
        {"mast too tall", J::parse(R"({"masts": [{"position": [0, 0], "height": 500}]})"), "dressing.masts[0].height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A braced list holding a pair that starts with a string becomes a JSON object, so this is
        // a file with the single key "dressing".
        const J file = {{"dressing", c.dressing}};
        JsonReader r("arena.json", file);
        if (!*c.error) {
            EXPECT_TRUE(DressingData::read(r, arena).present);
            continue;
        }
        try {
            DressingData::read(r, arena);
            // Reached only when read returned without throwing. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const JsonReader::Error& e) {
            // The field is searched for with its closing quote, so "dressing.props" is not
            // satisfied by a message about "dressing.props[0]".
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.error + "\""), std::string::npos) << e.what();
        }
    }
    // A file without the section is marked as not present, unlike the first case above, where an
    // empty section still counts as present.
    const J none = J::object();
    EXPECT_FALSE(DressingData::read(JsonReader("arena.json", none), arena).present);
}

class ArenaDressingTest : public support::GameSceneTest {};

// What the simulation has of one built arena, kept as plain values so that it can be compared
// after the runtime it came from is gone. nav stays empty when the build made no nav mesh.
struct Sim {
    int colliders = 0, bodies = 0, bulletObjects = 0;
    std::vector<uint8_t> nav;
};

// Builds the arena in a runtime of its own, runs two frames and counts what physics and navigation
// got from it. Passing dressed switches on the checks of the dressing itself. It is null again on
// return, since the objects it could point to end with the runtime here.
Sim simulated(const ArenaData& a, ArenaBuilder::Dressing dressing, GameObject** dressed = nullptr) {
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    Sim s;
    ArenaBuilder::Result r;
    rt.build([&] { r = ArenaBuilder::build(a, nullptr, dressing); });
    rt.runFrames(2);
    s.colliders = static_cast<int>(r.root->getComponentsInChildren<Collider>(true).size());
    s.bodies = static_cast<int>(r.root->getComponentsInChildren<Rigidbody>(true).size());
    // This asks the whole physics world and not just the arena's hierarchy, so it also notices an
    // object made outside the root.
    s.bulletObjects = PhysicsWorld::get().collisionObjectCount();
    if (r.navMesh) s.nav = r.navMesh->data();
    if (dressed) {
        Transform* t = r.root->transform().find("Dressing");
        *dressed = t ? &t->gameObject() : nullptr;
        if (*dressed) {
            // Only looks in the dressing.
            for (auto& c : (*dressed)->getComponentsInChildren<Component>(true))
                EXPECT_TRUE(dynamic_cast<MeshRenderer*>(c) || dynamic_cast<MeshFilter*>(c))
                    << "a " << typeid(*c).name() << " in the dressing";
            // Every piece has a mesh with something in it and no NaN; all of them together
            // stay within a budget a software renderer draws every frame.
            size_t triangles = 0;
            for (auto* f : (*dressed)->getComponentsInChildren<MeshFilter>(true)) {
                triangles += f->mesh->triangles.size() / 3;
                EXPECT_FALSE(f->mesh->vertices.empty()) << f->gameObject().name();
                // The sum is NaN as soon as one of the three parts is, so one test covers them
                // all.
                for (const Vector3& v : f->mesh->normals) EXPECT_FALSE(std::isnan(v.x + v.y + v.z)) << f->gameObject().name();
            }
            EXPECT_LT(triangles, 40000u);
            *dressed = nullptr; // the runtime goes with this scope
        }
    }
    return s;
}

TEST_F(ArenaDressingTest, DressingAddsNoColliderBodyOrNavGeometry) {
    const ContentLibrary& content = ContentLibrary::current();
    for (int i = 0; i < ArenaData::Count; ++i) {
        SCOPED_TRACE("arena " + std::to_string(i));
        const ArenaData& a = content.arena(i);
        ASSERT_TRUE(a.dressing.present) << "every arena has its looks";
        GameObject* dressed = nullptr;
        // The same arena data is built twice with only the dressing choice changed, so any
        // difference in the counts must come from the dressing.
        const Sim plain = simulated(a, ArenaBuilder::Dressing::Never);
        const Sim looks = simulated(a, ArenaBuilder::Dressing::Always, &dressed);
        EXPECT_EQ(looks.colliders, plain.colliders);
        EXPECT_EQ(looks.bodies, plain.bodies);
        EXPECT_EQ(looks.bulletObjects, plain.bulletObjects);
        // Two empty nav meshes would compare equal, so there must be data before the comparison
        // below means anything.
        ASSERT_FALSE(plain.nav.empty());
        EXPECT_EQ(looks.nav, plain.nav) << "the nav mesh moved";
        // Headless (no renderer here) builds no dressing at all.
        const Sim headless = simulated(a, ArenaBuilder::Dressing::WhenDrawn, &dressed);
        EXPECT_EQ(headless.colliders, plain.colliders);
    }
}

TEST_F(ArenaDressingTest, HeadlessBuildsNoDressingAndDressingHidesOnlyTheBoxesItCovers) {
    const ArenaData& a = ContentLibrary::current().arena(1);
    Runtime rt;
    rt.addSystem<PhysicsWorld>();
    ArenaBuilder::Result r;
    EXPECT_FALSE(ArenaDressing::wanted());
    // No dressing choice is passed here, so this checks the default argument together with
    // wanted() being false.
    rt.build([&] { r = ArenaBuilder::build(a, nullptr); });
    EXPECT_EQ(r.root->transform().find("Dressing"), nullptr);
    // The first arena is removed, with a frame for the removal to finish, before a second one is
    // built in the same runtime.
    destroy(*r.root);
    rt.runFrames(1);
    rt.build([&] { r = ArenaBuilder::build(a, nullptr, ArenaBuilder::Dressing::Always); });
    Transform* d = r.root->transform().find("Dressing");
    ASSERT_NE(d, nullptr);
    // The plain boxes under the dressing no longer draw; their colliders stay.
    for (const char* covered : {"Floor", "Fence0", "Prop0"}) {
        Transform* t = r.root->transform().find(covered);
        ASSERT_NE(t, nullptr) << covered;
        // The renderer is still there and only switched off, so it must be found before it can be
        // asked.
        EXPECT_FALSE(t->gameObject().getComponent<MeshRenderer>()->enabled()) << covered;
        EXPECT_NE(t->gameObject().getComponent<Collider>(), nullptr) << covered;
    }
    // A drum keeps its burnable look, now a drum with a textured material.
    Transform* drum = r.root->transform().find("Drum4");
    ASSERT_NE(drum, nullptr);
    Transform* oil = drum->find("Oil");
    ASSERT_NE(oil, nullptr);
    auto* look = oil->gameObject().getComponent<MeshRenderer>();
    ASSERT_TRUE(look->sharedMaterial && look->sharedMaterial->mainTexture && look->sharedMaterial->normalTexture);
    // A box with four vertices of its own on each of six faces has 24, so a count above that shows
    // the mesh was replaced.
    EXPECT_GT(oil->gameObject().getComponent<MeshFilter>()->mesh->vertices.size(), 24u) << "still a box";
    // Textured pieces carry normal detail; the lamps glow.
    bool lamps = false;
    // Stripes and LightPools are exempt from the texture check, and Lamps are judged by their
    // glow. A new kind of piece without a normal map has to be added to these names.
    for (auto* rr : d->gameObject().getComponentsInChildren<MeshRenderer>(true)) {
        if (rr->gameObject().name() == "Lamps") {
            lamps = true;
            EXPECT_GT(rr->sharedMaterial->emissive.r, 0.5f);
        } else if (rr->gameObject().name() != "Stripes" && rr->gameObject().name() != "LightPools") {
            ASSERT_TRUE(rr->sharedMaterial) << rr->gameObject().name();
            EXPECT_TRUE(rr->sharedMaterial->normalTexture) << rr->gameObject().name();
        }
    }
    // Without this flag the glow check could pass by never having met a piece named Lamps.
    EXPECT_TRUE(lamps);
}

// After dark each light mast is also a lamp of the renderer; by day none is.
TEST_F(ArenaDressingTest, NightMastsLightTheArenaAndDaylightAddsNoLamp) {
    const ContentLibrary& content = ContentLibrary::current();
    for (int i = 0; i < ArenaData::Count; ++i) {
        const ArenaData& a = content.arena(i);
        Runtime rt;
        rt.addSystem<PhysicsWorld>();
        rt.build([&] { ArenaBuilder::build(a, nullptr, ArenaBuilder::Dressing::Always); });
        // The list is reached through a static call and not through this runtime, so lamps left
        // behind by the arena before would show up in this count.
        const size_t lamps = RenderSettings::pointLights().size();
        if (a.sky == "day" || a.dressing.masts.empty()) {
            EXPECT_EQ(lamps, 0u) << a.name;
        } else {
            // More masts than the renderer has room for are allowed, and the count then stops at
            // kMaxPointLights.
            EXPECT_EQ(lamps, std::min<size_t>(a.dressing.masts.size(), RenderSettings::kMaxPointLights)) << a.name;
            for (const auto& l : RenderSettings::pointLights()) EXPECT_GT(l.position.y, 5.0f) << "up on the mast";
        }
    }
}

} // namespace
