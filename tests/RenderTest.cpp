// Drawing in a real window (run under Xvfb with software GL): the sky and a lit box, a dent
// showing in the next frame, and cameras switching by activation. Skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Material.h"
#include "engine/render/SkinTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Window.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

class Picture {
public:
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Rgb at(int x, int y) const {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Renders one frame, writes it through the screenshot path and reads the PNG back.
Picture shoot(Runtime& rt, RenderSystem& rs, const std::string& name) {
    rt.runFrames(1);
    std::string path = ::testing::TempDir() + "render_" + name + ".png";
    Picture p;
    EXPECT_TRUE(rs.screenshot(path));
    EXPECT_TRUE(RenderSystem::readPng(path, p.w, p.h, p.px));
    return p;
}

GameObject& box(const std::string& name, const Vector3& pos, const Color& c) {
    GameObject& o = Runtime::get().createObject(name);
    o.transform().setPosition(pos);
    o.addComponent<MeshFilter>().mesh = MeshPrimitives::box({1.5f, 1.5f, 1.5f});
    o.addComponent<MeshRenderer>().color = c;
    return o;
}

Camera& camera(const std::string& name, const Vector3& pos, const Vector3& target, float depth) {
    GameObject& o = Runtime::get().createObject(name);
    o.transform().setPosition(pos);
    o.transform().lookAt(target);
    Camera& c = o.addComponent<Camera>();
    c.depth = depth;
    return c;
}

bool reddish(Rgb c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool greenish(Rgb c) { return c.g > 90 && c.g > 2 * c.r && c.g > 2 * c.b; }

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no DISPLAY";
        Window::Settings s;
        s.width = 320;
        s.height = 240;
        s.vsync = false;
        window = std::make_unique<Window>(s);
        ASSERT_TRUE(window->ok()) << window->error();
        rt = std::make_unique<Runtime>();
        rs = &rt->addSystem<RenderSystem>(*window);
        ASSERT_TRUE(rs->ok());
    }
    void TearDown() override {
        rt.reset(); // the systems go before the window and its context
        window.reset();
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<Runtime> rt;
    RenderSystem* rs = nullptr;
};

} // namespace

TEST_F(RenderTest, RedBoxInFrontOfDaySkyThenNight) {
    rt->build([] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    Picture day = shoot(*rt, *rs, "day");
    ASSERT_EQ(day.w, 320);
    ASSERT_EQ(day.h, 240);
    Rgb centre = day.at(160, 120), corner = day.at(2, 2);
    EXPECT_TRUE(reddish(centre)) << centre.r << "," << centre.g << "," << centre.b;
    EXPECT_GT(corner.b, 150);
    EXPECT_GT(corner.b, corner.r);
    EXPECT_EQ(rs->lastFrame().meshUploads, 1);

    ASSERT_TRUE(rs->setSky("night"));
    EXPECT_FALSE(rs->setSky("sunset"));
    Picture night = shoot(*rt, *rs, "night");
    Rgb nightCorner = night.at(2, 2);
    EXPECT_LT(nightCorner.b + nightCorner.g + nightCorner.r, (corner.r + corner.g + corner.b) / 3);
    EXPECT_TRUE(reddish(night.at(160, 120)) || night.at(160, 120).r > night.at(160, 120).b);
    EXPECT_EQ(rs->lastFrame().meshUploads, 0); // cached
}

// Only what the camera can see is drawn: boxes behind it, beyond its far plane or far off to
// a side are skipped; one whose middle is off-screen but whose edge shows is still drawn.
TEST_F(RenderTest, WhatTheCameraCannotSeeIsNotDrawn) {
    GameObject* edge = nullptr;
    rt->build([&] {
        box("Ahead", {0, 1, 0}, Color::red());
        box("Behind", {0, 1, -12}, Color::red());
        box("Beyond", {0, 1, 500}, Color::red());
        box("FarLeft", {-60, 1, 0}, Color::red());
        edge = &box("Edge", {3.6f, 1, 0}, Color::green()); // half a box past the right edge
        Camera& c = camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
        c.farClip = 100;
    });
    Picture p = shoot(*rt, *rs, "culling");
    EXPECT_EQ(rs->lastFrame().culled, 3);
    bool edgeShows = false;
    for (int y = 0; y < p.h; ++y) edgeShows = edgeShows || greenish(p.at(p.w - 1, y));
    EXPECT_TRUE(edgeShows) << "a box partly in view is drawn";
    edge->setActive(false);
    shoot(*rt, *rs, "culling2");
    EXPECT_EQ(rs->lastFrame().culled, 3) << "inactive meshes are not counted";
}

// The game sets the scene's sky without a renderer in sight; the renderer takes it in its next
// frame, and the next scene starts on the day sky again.
// A solid mesh skips the faces turned away: from inside a solid box the sky shows, from
// inside an open one its walls do. Seen from outside, each is drawn, mirrored or not, and a
// solid far behind a near one is hidden by it whichever is listed first.
TEST_F(RenderTest, SolidMeshesSkipOnlyTheFacesTurnedAway) {
    struct Case {
        const char* what;
        Vector3 camera;
        bool solid;
        float mirror; // x scale
        bool redInMiddle;
    } cases[] = {
        {"open box from inside", {0, 1, 0}, false, 1, true},
        {"solid box from inside", {0, 1, 0}, true, 1, false},
        {"solid box from outside", {0, 1, -5}, true, 1, true},
        {"mirrored solid box from outside", {0, 1, -5}, true, -1, true},
        {"mirrored solid box from inside", {0, 1, 0}, true, -1, false},
    };
    GameObject *b = nullptr, *far = nullptr;
    Camera* cam = nullptr;
    rt->build([&] {
        b = &box("Box", {0, 1, 0}, Color::red());
        far = &box("Far", {0, 1, 6}, Color::green());
        cam = &camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    far->setActive(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = MeshPrimitives::box({1.5f, 1.5f, 1.5f});
        mesh->solid = c.solid;
        b->getComponent<MeshFilter>()->mesh = mesh;
        b->transform().setLocalScale({c.mirror, 1, 1});
        cam->transform().setPosition(c.camera);
        cam->transform().lookAt(c.camera + Vector3{0, 0, 1});
        const Rgb mid = shoot(*rt, *rs, "solid").at(160, 120);
        EXPECT_EQ(reddish(mid), c.redInMiddle) << mid.r << "," << mid.g << "," << mid.b;
    }
    b->transform().setLocalScale({1, 1, 1});
    cam->transform().setPosition({0, 1, -5});
    cam->transform().lookAt({0, 1, 0});
    far->setActive(true);
    EXPECT_TRUE(reddish(shoot(*rt, *rs, "near_far").at(160, 120))) << "the near box hides the far one";
    EXPECT_TRUE(MeshPrimitives::box({1, 1, 1})->solid && MeshPrimitives::wheel(0.4f, 0.3f)->solid);
}

TEST_F(RenderTest, TheScenesSkyIsDrawnAndASceneLoadBringsBackTheDay) {
    auto scene = [] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    };
    rt->registerScene("Arena", scene);
    rt->loadSceneNow("Arena");
    const Rgb day = shoot(*rt, *rs, "scene_day").at(2, 2);
    RenderSettings::setSky("night");
    const Rgb night = shoot(*rt, *rs, "scene_night").at(2, 2);
    EXPECT_EQ(rs->sky(), "night");
    EXPECT_LT(night.r + night.g + night.b, (day.r + day.g + day.b) / 3);
    rt->loadSceneNow("Arena");
    EXPECT_EQ(RenderSettings::sky(), "day");
    const Rgb again = shoot(*rt, *rs, "scene_day_again").at(2, 2);
    EXPECT_EQ(rs->sky(), "day");
    EXPECT_NEAR(again.b, day.b, 3);
}

TEST_F(RenderTest, DentShowsInTheNextFrame) {
    GameObject* b = nullptr;
    rt->build([&] {
        b = &box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    // Seen from -Z, world +X is on the right of the picture.
    Picture before = shoot(*rt, *rs, "before_dent");
    ASSERT_TRUE(reddish(before.at(190, 120)));

    auto& mesh = *b->getComponent<MeshFilter>()->mesh;
    for (auto& v : mesh.vertices)
        if (v.x > 0) v.x = -0.3f; // the right half caved in
    mesh.markChanged();
    Picture after = shoot(*rt, *rs, "after_dent");
    EXPECT_EQ(rs->lastFrame().meshUploads, 1);
    Rgb px = after.at(190, 120);
    EXPECT_FALSE(reddish(px)) << px.r << "," << px.g << "," << px.b;
    EXPECT_GT(px.b, px.r);
    EXPECT_TRUE(reddish(after.at(125, 120))); // the left half is still there
}

TEST_F(RenderTest, CamerasSwitchByActivation) {
    Camera* high = nullptr;
    rt->build([&] {
        box("Red", {0, 1, 0}, Color::red());
        box("Green", {20, 1, 0}, Color::green());
        camera("Low", {0, 1, -5}, {0, 1, 0}, 0);
        high = &camera("High", {20, 1, -5}, {20, 1, 0}, 1);
        // Particles draw without disturbing the opaque pass.
        GameObject& smoke = Runtime::get().createObject("Smoke");
        smoke.transform().setPosition({0, 3, 0});
        smoke.addComponent<ParticleSystem>().applyPreset(ParticleSystem::Preset::Smoke);
    });
    Picture p1 = shoot(*rt, *rs, "high");
    EXPECT_TRUE(greenish(p1.at(160, 120)));
    EXPECT_EQ(Camera::active(), high);

    high->gameObject().setActive(false);
    Picture p2 = shoot(*rt, *rs, "low");
    EXPECT_TRUE(reddish(p2.at(160, 120)));
    EXPECT_GT(rs->lastFrame().particles, 0);

    high->gameObject().setActive(true);
    high->setEnabled(false);
    Picture p3 = shoot(*rt, *rs, "disabled");
    EXPECT_TRUE(reddish(p3.at(160, 120)));
}
TEST_F(RenderTest, SunShadowsDarkenTheGroundAtHighQuality) {
    rt->build([] {
        box("Box", {0, 2, 0}, Color::red());
        camera("Cam", {-2.5f, 3.5f, -3}, {0, 1.5f, 0}, 0);
        GameObject& g = box("Ground", {0, -0.25f, 0}, {0.4f, 0.6f, 0.3f, 1});
        g.transform().setLocalScale({20, 0.33f, 20});
    });
    Picture flat = shoot(*rt, *rs, "no_shadow");
    rs->setQuality(2);
    Picture shadowed = shoot(*rt, *rs, "shadow");
    int darker = 0, brighter = 0;
    for (int y = 0; y < flat.h; ++y)
        for (int x = 0; x < flat.w; ++x) {
            Rgb a = flat.at(x, y), b = shadowed.at(x, y);
            int sa = a.r + a.g + a.b, sb = b.r + b.g + b.b;
            if (sb * 4 < sa * 3) ++darker;
            if (sb > sa + 6) ++brighter;
        }
    EXPECT_GT(darker, 500); // the box's shadow on the ground
    EXPECT_EQ(brighter, 0);
}

TEST(RenderSkins, FiveSkinsPerVehicleDiffer) {
    Color base{0.8f, 0.1f, 0.1f, 1};
    std::vector<std::shared_ptr<SkinTexture>> skins;
    for (int i = 0; i < SkinTexture::kSkinsPerVehicle; ++i) skins.push_back(SkinTexture::make(base, i, 32));
    for (int i = 0; i < SkinTexture::kSkinsPerVehicle; ++i) {
        ASSERT_EQ(skins[i]->rgba.size(), 32u * 32u * 4u);
        for (int j = i + 1; j < SkinTexture::kSkinsPerVehicle; ++j) {
            EXPECT_NE(skins[i]->rgba, skins[j]->rgba) << i << " vs " << j;
            EXPECT_FALSE(SkinTexture::tint(base, i) == SkinTexture::tint(base, j)) << i << " vs " << j;
        }
    }
    EXPECT_EQ(SkinTexture::tint(base, 0), base);
}

TEST_F(RenderTest, SkinTextureShowsItsStripe) {
    GameObject* b = nullptr;
    rt->build([&] {
        b = &box("Box", {0, 1, 0}, Color::white());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    auto* r = b->getComponent<MeshRenderer>();
    r->texture = SkinTexture::make(Color::red(), 0);
    Picture plain = shoot(*rt, *rs, "skin0");
    EXPECT_TRUE(reddish(plain.at(160, 120)));
    r->texture = SkinTexture::make(Color::red(), 1); // a light stripe down the middle
    Picture striped = shoot(*rt, *rs, "skin1");
    Rgb mid = striped.at(160, 120);
    EXPECT_FALSE(reddish(mid)) << mid.r << "," << mid.g << "," << mid.b;
    EXPECT_GT(mid.g, 90);
    EXPECT_FALSE(reddish(striped.at(135, 120))); // skin 1 turns the paint's hue too
}

// Renderers sharing a material all show its swapped texture; a sprite is cut out where its
// picture is clear, so what lies behind shows through.
TEST_F(RenderTest, SharedMaterialSwapsShowEverywhereAndSpritesCutOut) {
    GameObject *left = nullptr, *right = nullptr;
    rt->build([&] {
        left = &box("Left", {-1.2f, 1, 0}, Color::white());
        right = &box("Right", {1.2f, 1, 0}, Color::white());
        camera("Cam", {0, 1, -6}, {0, 1, 0}, 0);
    });
    auto material = std::make_shared<Material>();
    material->setMainTexture(SkinTexture::make(Color::red(), 0));
    for (GameObject* o : {left, right}) o->getComponent<MeshRenderer>()->sharedMaterial = material;
    Picture red = shoot(*rt, *rs, "material_red");
    EXPECT_TRUE(reddish(red.at(110, 120)));
    EXPECT_TRUE(reddish(red.at(210, 120)));
    material->setMainTexture(SkinTexture::make(Color::green(), 0));
    Picture green = shoot(*rt, *rs, "material_green");
    EXPECT_TRUE(greenish(green.at(110, 120)));
    EXPECT_TRUE(greenish(green.at(210, 120)));

    // A red sprite whose right half is clear, in front of the right box.
    auto pic = std::make_shared<SkinTexture>();
    pic->width = pic->height = 8;
    pic->rgba.assign(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &pic->rgba[(static_cast<size_t>(y) * 8 + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    rt->build([&] {
        GameObject& s = Runtime::get().createObject("Sprite");
        s.transform().setPosition({1.2f, 1, -1.5f});
        auto& sprite = s.addComponent<SpriteRenderer>();
        sprite.sprite = pic;
        sprite.width = sprite.height = 1.2f;
    });
    Picture cut = shoot(*rt, *rs, "sprite");
    int redPixels = 0, greenPixels = 0;
    for (int x = 170; x < 260; ++x) {
        Rgb c = cut.at(x, 120);
        redPixels += reddish(c);
        greenPixels += greenish(c);
    }
    EXPECT_GT(redPixels, 10) << "the sprite's opaque half";
    EXPECT_GT(greenPixels, 10) << "the box behind its clear half";
}

TEST_F(RenderTest, WindowClosedBeforeTheRuntimeIsSafe) {
    rt->build([] {
        box("Box", {0, 1, 0}, Color::red());
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    rt->runFrames(1);
    window.reset(); // its context took the GL objects along
    rt->runFrames(1);
    EXPECT_FALSE(rs->screenshot(::testing::TempDir() + "render_gone.png"));
    rt.reset();
}

namespace {

int sum(Rgb c) { return c.r + c.g + c.b; }
int distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Pixels whose colour moved by more than a little between two pictures of one size.
int changedPixels(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) n += distance(a.at(x, y), b.at(x, y)) > 12;
    return n;
}

// Mean brightness (r+g+b) of a rectangle.
double meanOf(const Picture& p, int x0, int y0, int x1, int y1) {
    double s = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) s += sum(p.at(x, y));
    return s / ((x1 - x0) * (y1 - y0));
}

// A flat square facing up, its uvs repeating `tiles` times across.
std::shared_ptr<Mesh> groundQuad(float half, float tiles) {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    m->normals.assign(4, Vector3(0, 1, 0));
    m->uvs = {0, 0, tiles, 0, tiles, tiles, 0, tiles};
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

GameObject& ground(const Color& c) {
    GameObject& g = Runtime::get().createObject("Ground");
    g.addComponent<MeshFilter>().mesh = groundQuad(60, 30);
    g.addComponent<MeshRenderer>().color = c;
    return g;
}

// Ridges across u: the normal leans to -u and +u by turns, as corrugated iron does.
std::shared_ptr<SkinTexture> ridges() {
    auto t = std::make_shared<SkinTexture>();
    t->width = t->height = 32;
    t->rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float lean = (x / 8) % 2 ? 0.7f : -0.7f;
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * 32 + x) * 4];
            p[0] = static_cast<uint8_t>((lean * 0.5f + 0.5f) * 255);
            p[1] = 128;
            p[2] = static_cast<uint8_t>((0.714f * 0.5f + 0.5f) * 255);
            p[3] = 255;
        }
    return t;
}

} // namespace

// Every level builds its shaders without a logged error (a shader fault fails here rather
// than leaving a black window and a line in the log), and each draws a picture of its own.
TEST_F(RenderTest, EachQualityLevelBuildsItsShadersAndDrawsItsOwnPicture) {
    rt->build([] {
        GameObject& g = ground({0.55f, 0.5f, 0.42f, 1});
        auto mat = std::make_shared<Material>();
        mat->normalTexture = ridges();
        g.getComponent<MeshRenderer>()->sharedMaterial = mat;
        GameObject& car = box("Car", {0, 0.75f, 0}, {0.8f, 0.15f, 0.1f, 1});
        car.addComponent<BlobShadow>();
        auto paint = std::make_shared<Material>();
        paint->gloss = 0.9f;
        car.getComponent<MeshRenderer>()->sharedMaterial = paint;
        // A pole whose shadow falls toward the camera, across the ground.
        box("Pole", {-2, 3, -1}, {0.2f, 0.3f, 0.8f, 1}).transform().setLocalScale({0.2f, 4, 0.2f});
        camera("Cam", {5, 4, 7}, {-1, 0.5f, -1}, 0);
    });
    std::vector<Picture> shots;
    for (int q = 0; q <= 3; ++q) {
        support::LogCapture log;
        rs->setQuality(q);
        ASSERT_TRUE(rs->ok()) << "quality " << q;
        shots.push_back(shoot(*rt, *rs, "quality" + std::to_string(q)));
        EXPECT_EQ(log.count(LogLevel::Error), 0) << "quality " << q << ": " << (log.errors().empty() ? "" : log.errors()[0]);
        EXPECT_EQ(rs->lastFrame().blobShadows, q >= 1 ? 1 : 0) << "quality " << q;
        EXPECT_EQ(rs->lastFrame().shadowCasters > 0, q >= 2) << "quality " << q;
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT(changedPixels(shots[a], shots[b]), 320 * 240 / 100) << "quality " << a << " and " << b;
    rs->setQuality(9);
    EXPECT_EQ(rs->quality(), 3);
    rs->setQuality(-2);
    EXPECT_EQ(rs->quality(), 0);
}

// A normal map on the ground breaks its even shade into ridges; strength 0 puts it back, and
// quality 0 draws no normal maps.
TEST_F(RenderTest, NormalMapChangesTheShading) {
    GameObject* g = nullptr;
    rt->build([&] {
        g = &ground({0.6f, 0.6f, 0.6f, 1});
        camera("Cam", {0, 4, -4}, {0, 0, 2}, 0);
    });
    auto spread = [](const Picture& p) {
        int lo = 999, hi = 0;
        for (int x = 100; x < 220; ++x) {
            int v = sum(p.at(x, 150));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    Picture flat = shoot(*rt, *rs, "normal_flat");
    auto mat = std::make_shared<Material>();
    mat->normalTexture = ridges();
    g->getComponent<MeshRenderer>()->sharedMaterial = mat;
    Picture ridged = shoot(*rt, *rs, "normal_ridged");
    EXPECT_LT(spread(flat), 12);
    EXPECT_GT(spread(ridged), 40);
    mat->normalStrength = 0;
    EXPECT_LT(spread(shoot(*rt, *rs, "normal_off")), 12);
    mat->normalStrength = 1;
    rs->setQuality(0);
    EXPECT_LT(spread(shoot(*rt, *rs, "normal_q0")), 12);
}

// At night a dark box that glows, through its renderer or its material, shows bright in its
// colour; the glow is not shaded by the sun's shadow.
TEST_F(RenderTest, EmissiveShowsInTheDark) {
    GameObject* lamp = nullptr;
    rt->build([&] {
        ground({0.3f, 0.3f, 0.3f, 1});
        lamp = &box("Lamp", {0, 1, 0}, {0.1f, 0.1f, 0.1f, 1});
        box("Roof", {0, 6, 0}, {0.3f, 0.3f, 0.3f, 1}).transform().setLocalScale({6, 0.2f, 6}); // in its shadow
        camera("Cam", {0, 1, -5}, {0, 1, 0}, 0);
    });
    RenderSettings::setSky("night");
    for (int q : {1, 2}) {
        rs->setQuality(q);
        auto* r = lamp->getComponent<MeshRenderer>();
        r->emissive = Color(0, 0, 0, 0);
        r->sharedMaterial.reset();
        Rgb dark = shoot(*rt, *rs, "emissive_off").at(160, 120);
        EXPECT_LT(sum(dark), 60) << "quality " << q;
        r->emissive = Color(1.0f, 0.6f, 0.1f, 1);
        Rgb lit = shoot(*rt, *rs, "emissive_renderer").at(160, 120);
        EXPECT_GT(lit.r, 200) << "quality " << q;
        EXPECT_GT(lit.r, lit.b + 100) << "quality " << q;
        r->emissive = Color(0, 0, 0, 0);
        auto mat = std::make_shared<Material>();
        mat->emissive = Color(0.1f, 1.0f, 0.2f, 1);
        r->sharedMaterial = mat;
        Rgb green = shoot(*rt, *rs, "emissive_material").at(160, 120);
        EXPECT_TRUE(greenish(green)) << "quality " << q << ": " << green.r << "," << green.g << "," << green.b;
    }
}

// Far off, fog brings a red box to the sky's colour at the horizon; close by it stays red.
// Quality 0 draws no fog. Each sky has its own horizon, and so its own fog.
TEST_F(RenderTest, FogTendsToTheHorizonColourFarAway) {
    rt->build([] {
        box("Near", {-1.2f, 0, 8}, Color::red());
        box("Far", {150, 0, 900}, Color::red()).transform().setLocalScale({60, 60, 60});
        Camera& c = camera("Cam", {0, 0, 0}, {0, 0, 10}, 0);
        c.farClip = 2000;
    });
    for (const char* sky : {"day", "dusk", "night"}) {
        RenderSettings::setSky(sky);
        Picture p = shoot(*rt, *rs, std::string("fog_") + sky);
        // The horizon runs across the middle row; the far box stands right of the middle.
        Rgb horizon = p.at(40, 120), far = p.at(195, 120), near = p.at(115, 120);
        EXPECT_LT(distance(far, horizon), 30) << sky << ": far " << far.r << "," << far.g << "," << far.b << " horizon "
                                              << horizon.r << "," << horizon.g << "," << horizon.b;
        EXPECT_TRUE(reddish(near) || std::string(sky) == "night") << sky;
        EXPECT_GT(distance(near, horizon), 100) << sky;
    }
    RenderSettings::setSky("day");
    rs->setQuality(0);
    Rgb far = shoot(*rt, *rs, "fog_q0").at(195, 120);
    EXPECT_TRUE(reddish(far)) << far.r << "," << far.g << "," << far.b;
}

// A body that falls (a car, a loose drum) gets a soft dark patch on the ground under it from
// quality 1; a BlobShadow turned off takes it away, and one turned over has none.
TEST_F(RenderTest, BlobShadowDarkensTheGroundUnderACar) {
    rt->addSystem<PhysicsWorld>();
    GameObject* car = nullptr;
    rt->build([&] {
        ground({0.6f, 0.55f, 0.45f, 1});
        car = &box("Car", {0, 0.38f, 0}, {0.2f, 0.3f, 0.8f, 1});
        car->transform().setLocalScale({1.2f, 0.5f, 2.0f});
        car->addComponent<Rigidbody>();
        // Looking down at the car from high, over its front.
        camera("Cam", {0, 8, -4}, {0, 0, 0}, 0);
    });
    rt->setFrameDelta(0); // the car holds still
    auto around = [](const Picture& p) {
        // A ring of ground just past the car's sides, left and right.
        return (meanOf(p, 128, 115, 135, 135) + meanOf(p, 184, 115, 191, 135)) / 2;
    };
    Picture shaded = shoot(*rt, *rs, "blob_on");
    EXPECT_EQ(rs->lastFrame().blobShadows, 1);
    auto& blob = car->addComponent<BlobShadow>();
    blob.setEnabled(false);
    Picture bare = shoot(*rt, *rs, "blob_off");
    EXPECT_EQ(rs->lastFrame().blobShadows, 0);
    EXPECT_LT(around(shaded), around(bare) * 0.9) << around(shaded) << " vs " << around(bare);
    EXPECT_NEAR(meanOf(shaded, 5, 200, 40, 235), meanOf(bare, 5, 200, 40, 235), 3) << "far from the car, no change";
    blob.setEnabled(true);
    car->getComponent<Rigidbody>()->setVelocity({0, 8, 0}); // thrown up: off the ground
    shoot(*rt, *rs, "blob_jump");
    EXPECT_EQ(rs->lastFrame().blobShadows, 0);
    car->getComponent<Rigidbody>()->setVelocity({0, 0, 0});
    car->transform().setRotation(Quaternion::euler(0, 0, 180));
    shoot(*rt, *rs, "blob_upside_down");
    EXPECT_EQ(rs->lastFrame().blobShadows, 0);
}

// The scene's lamps light the night ground round them from quality 1.
TEST_F(RenderTest, PointLightsLightTheNightGround) {
    rt->build([] {
        ground({0.5f, 0.5f, 0.5f, 1});
        camera("Cam", {0, 6, -8}, {0, 0, 0}, 0);
    });
    RenderSettings::setSky("night");
    const double dark = meanOf(shoot(*rt, *rs, "lamp_off"), 140, 110, 180, 150);
    ASSERT_TRUE(RenderSettings::addPointLight({0, 2, 0}, {1.0f, 0.85f, 0.6f, 2}, 12));
    Picture lit = shoot(*rt, *rs, "lamp_on");
    EXPECT_EQ(rs->lastFrame().pointLights, 1);
    EXPECT_GT(meanOf(lit, 140, 110, 180, 150), dark + 60);
    rs->setQuality(0);
    EXPECT_NEAR(meanOf(shoot(*rt, *rs, "lamp_q0"), 140, 110, 180, 150), dark, 25);
}

// Dusk is a sky of its own: a warm horizon, a low sun.
TEST_F(RenderTest, DuskHasAWarmHorizonAndALowSun) {
    rt->build([] { camera("Cam", {0, 1, 0}, {0, 1, 10}, 0); });
    RenderSettings::setSky("dusk");
    Rgb h = shoot(*rt, *rs, "dusk").at(160, 125);
    EXPECT_EQ(rs->sky(), "dusk");
    EXPECT_GT(h.r, h.b + 60) << h.r << "," << h.g << "," << h.b;
    EXPECT_GT(rs->sunDirection().y, -0.4f);
    RenderSettings::setSky("day");
    shoot(*rt, *rs, "day_after_dusk");
    EXPECT_LT(rs->sunDirection().y, -0.6f);
}

// Lamps belong to the scene: at most eight, a bad range refused, all gone on a scene load.
TEST(RenderSettingsLights, AtMostEightAndClearedByASceneLoad) {
    Runtime rt;
    rt.registerScene("Empty", [] {});
    rt.loadSceneNow("Empty");
    EXPECT_TRUE(RenderSettings::pointLights().empty());
    EXPECT_FALSE(RenderSettings::addPointLight({0, 1, 0}, Color::white(), 0));
    EXPECT_FALSE(RenderSettings::addPointLight({0, 1, 0}, Color::white(), -3));
    EXPECT_FALSE(RenderSettings::addPointLight({0, 1, 0}, Color::white(), std::nanf("")));
    for (size_t i = 0; i < RenderSettings::kMaxPointLights; ++i)
        EXPECT_TRUE(RenderSettings::addPointLight({static_cast<float>(i), 5, 0}, Color::white(), 20));
    EXPECT_FALSE(RenderSettings::addPointLight({0, 5, 0}, Color::white(), 20));
    ASSERT_EQ(RenderSettings::pointLights().size(), RenderSettings::kMaxPointLights);
    EXPECT_EQ(RenderSettings::pointLights()[3].position.x, 3);
    rt.loadSceneNow("Empty");
    EXPECT_TRUE(RenderSettings::pointLights().empty());
}

namespace {

// Packed dirt: value noise in brown, and the normal detail of the same heights.
void dirt(std::shared_ptr<SkinTexture>& albedo, std::shared_ptr<SkinTexture>& normals) {
    const int n = 64;
    auto height = [&](int x, int y) {
        x = (x % n + n) % n;
        y = (y % n + n) % n;
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 1023) / 1023.0f;
    };
    albedo = std::make_shared<SkinTexture>();
    normals = std::make_shared<SkinTexture>();
    for (auto* t : {albedo.get(), normals.get()}) {
        t->width = t->height = n;
        t->rgba.resize(static_cast<size_t>(n) * n * 4);
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float v = height(x, y);
            uint8_t* a = &albedo->rgba[(static_cast<size_t>(y) * n + x) * 4];
            a[0] = static_cast<uint8_t>(120 + 50 * v);
            a[1] = static_cast<uint8_t>(92 + 36 * v);
            a[2] = static_cast<uint8_t>(62 + 22 * v);
            a[3] = 255;
            const float dx = height(x + 1, y) - height(x - 1, y), dy = height(x, y + 1) - height(x, y - 1);
            Vector3 nn = Vector3(-dx, -dy, 1.2f).normalized();
            uint8_t* q = &normals->rgba[(static_cast<size_t>(y) * n + x) * 4];
            q[0] = static_cast<uint8_t>((nn.x * 0.5f + 0.5f) * 255);
            q[1] = static_cast<uint8_t>((nn.y * 0.5f + 0.5f) * 255);
            q[2] = static_cast<uint8_t>((nn.z * 0.5f + 0.5f) * 255);
            q[3] = 255;
        }
}

// A small yard: dirt, cars of boxes with glossy paint and brake lamps, crates far off in the
// fog, and two lamp posts that light it at night.
void showcase() {
    GameObject& g = ground({1, 1, 1, 1});
    auto mat = std::make_shared<Material>();
    dirt(mat->mainTexture, mat->normalTexture);
    mat->gloss = 0.05f;
    g.getComponent<MeshRenderer>()->sharedMaterial = mat;
    const Color paints[4] = {{0.75f, 0.1f, 0.08f, 1}, {0.1f, 0.3f, 0.75f, 1}, {0.85f, 0.65f, 0.1f, 1}, {0.15f, 0.55f, 0.2f, 1}};
    for (int i = 0; i < 4; ++i) {
        GameObject& car = Runtime::get().createObject("Car");
        car.transform().setPosition({-4.5f + 3.0f * static_cast<float>(i), 0, 4.0f + 1.5f * static_cast<float>(i % 2)});
        car.transform().setRotation(Quaternion::euler(0, -20.0f + 25.0f * static_cast<float>(i), 0));
        auto paint = std::make_shared<Material>();
        paint->gloss = 0.8f;
        auto part = [&](const char* name, const Vector3& size, const Vector3& at, const Color& c) -> GameObject& {
            GameObject& o = Runtime::get().createObject(name, &car.transform());
            o.transform().setLocalPosition(at);
            o.addComponent<MeshFilter>().mesh = MeshPrimitives::box(size);
            o.addComponent<MeshRenderer>().color = c;
            return o;
        };
        part("Body", {1.8f, 0.6f, 4.0f}, {0, 0.7f, 0}, paints[i]).getComponent<MeshRenderer>()->sharedMaterial = paint;
        part("Cabin", {1.5f, 0.5f, 2.0f}, {0, 1.25f, -0.3f}, {0.12f, 0.14f, 0.18f, 1});
        for (float x : {-0.6f, 0.6f})
            part("Lamp", {0.35f, 0.15f, 0.05f}, {x, 0.8f, -2.01f}, {0.3f, 0.02f, 0.02f, 1}).getComponent<MeshRenderer>()->emissive =
                Color(1, 0.1f, 0.05f, 1);
        for (float x : {-0.95f, 0.95f})
            for (float z : {-1.3f, 1.3f}) {
                GameObject& w = part("Wheel", {}, {x, 0.4f, z}, {0.08f, 0.08f, 0.08f, 1});
                w.getComponent<MeshFilter>()->mesh = MeshPrimitives::wheel(0.4f, 0.3f, 16);
            }
        car.addComponent<BlobShadow>();
    }
    for (int i = 0; i < 6; ++i)
        box("Crate", {-30.0f + 12.0f * static_cast<float>(i), 0.75f, 45.0f + 10.0f * static_cast<float>(i % 3)},
            {0.55f, 0.4f, 0.25f, 1});
    for (float x : {-9.0f, 9.0f}) {
        GameObject& post = box("Post", {x, 3, 9}, {0.3f, 0.3f, 0.32f, 1});
        post.transform().setLocalScale({0.15f, 4, 0.15f});
        GameObject& head = box("Head", {x, 6.1f, 9}, {0.9f, 0.9f, 0.8f, 1});
        head.transform().setLocalScale({0.6f, 0.15f, 0.6f});
        head.getComponent<MeshRenderer>()->emissive = Color(1, 0.9f, 0.7f, 2);
        RenderSettings::addPointLight({x, 5.8f, 9}, {1, 0.85f, 0.6f, 1}, 18);
    }
    camera("Cam", {2, 3.2f, -5}, {0, 0.8f, 6}, 0);
}

} // namespace

// The yard under each sky and at each quality: every sky and every level draws a picture of
// its own. The pictures (render_yard_*.png in the test temp folder) are the ones in the docs.
TEST_F(RenderTest, TheYardUnderEachSkyAndQuality) {
    // A window of the game's size of its own.
    rt.reset();
    window.reset();
    Window::Settings ws;
    ws.vsync = false;
    window = std::make_unique<Window>(ws);
    ASSERT_TRUE(window->ok()) << window->error();
    rt = std::make_unique<Runtime>();
    rs = &rt->addSystem<RenderSystem>(*window);
    rt->build(showcase);
    std::vector<Picture> shots;
    for (const char* sky : {"day", "dusk", "night"})
        for (int q = 0; q <= 3; ++q) {
            RenderSettings::setSky(sky);
            rs->setQuality(q);
            shots.push_back(shoot(*rt, *rs, std::string("yard_") + sky + "_q" + std::to_string(q)));
            ASSERT_EQ(shots.back().w, 1280);
        }
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b)
            EXPECT_GT(changedPixels(shots[a], shots[b]), 1280 * 720 / 100) << a << " and " << b;
}

// A tiled texture has no seam where one tile meets the next: with fract() on the uvs, the jump
// there picked the smallest mip (the whole picture's average) and drew a line of it across
// every tile edge. Here each tile's edges are red and its middle green, so such a line shows
// as green inside the red bands.
TEST_F(RenderTest, TiledTexturesHaveNoSeamLines) {
    auto t = std::make_shared<SkinTexture>();
    t->width = t->height = 16;
    t->rgba.resize(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool edge = x < 2 || x > 13;
            uint8_t* p = &t->rgba[(static_cast<size_t>(y) * 16 + x) * 4];
            p[0] = edge ? 255 : 0;
            p[1] = edge ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    rt->build([&] {
        GameObject& g = ground(Color::white());
        g.getComponent<MeshRenderer>()->texture = t;
        camera("Cam", {0.3f, 3, -1}, {0.3f, 0, 1.5f}, 0);
    });
    for (int q : {0, 1}) {
        rs->setQuality(q);
        Picture p = shoot(*rt, *rs, "seams_q" + std::to_string(q));
        int seams = 0, bands = 0;
        for (int y = 120; y < 240; y += 4)
            for (int x = 4; x < 316; ++x) {
                if (!reddish(p.at(x - 3, y)) || !reddish(p.at(x + 3, y))) continue;
                ++bands;
                seams += greenish(p.at(x, y)) || !reddish(p.at(x, y));
            }
        EXPECT_GT(bands, 50) << "quality " << q << ": the red bands are in view";
        EXPECT_EQ(seams, 0) << "quality " << q;
    }
}
